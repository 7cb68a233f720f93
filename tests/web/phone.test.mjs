// What a phone's browser gives the game beyond the canvas: the motion permission asked when the
// player picks tilt, the screen kept on during a run and let go elsewhere, a buzz at a death, and a
// page hidden in the start-up (or a phone turned sideways) pausing the run once it can. The browser's features are stubs that
// keep a log of what the page asked of them.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launch, phone, open, until, waitForGame, tap, shows, G } from "./harness.mjs";

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const stubs = `
  window.__calls = [];
  // As on iOS, the sensor says nothing until the player allows it.
  DeviceMotionEvent.requestPermission = () => {
    __calls.push("permission");
    setInterval(() => window.dispatchEvent(new DeviceMotionEvent("devicemotion", {
      accelerationIncludingGravity: { x: 0, y: ${G}, z: 0 }, interval: 16 })), 30);
    return Promise.resolve("granted");
  };
  Object.defineProperty(navigator, "wakeLock", { configurable: true, value: {
    request: (type) => {
      __calls.push("lock " + type);
      return Promise.resolve({ release() { __calls.push("release"); return Promise.resolve(); }, addEventListener() {} });
    } } });
  Object.defineProperty(navigator, "vibrate", { configurable: true,
    value: (ms) => { __calls.push("vibrate " + ms); return true; } });
`;

async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    } else {
      delete document.hidden;
      delete document.visibilityState;
    }
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

test("permission at the tilt choice, the screen kept on in runs only, a buzz at death, unseen runs pause", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, { initScript: stubs });
  const calls = () => page.evaluate(() => window.__calls.slice());
  const count = async (what) => (await calls()).filter((c) => c === what).length;
  // Locks held now, by the log: each one asked for and not let go; never a lock let go twice.
  const held = async () => {
    let n = 0;
    for (const c of await calls()) {
      n += c === "lock screen" ? 1 : c === "release" ? -1 : 0;
      assert.ok(n >= 0 && n <= 1, `one lock at most, let go once: ${await calls()}`);
    }
    return n;
  };
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  assert.equal(await count("permission"), 0, "not asked before the player chose");
  await tap(page, "TiltCard");
  await until(page, "tilt chosen", (s) => s.game.prefs.GyroEnabled === 1);
  assert.equal(await count("permission"), 1, "asked from the tap that chose tilt");
  await tap(page, "IntroFinished");
  let s = await until(page, "the menu", (s) => shows(s, "MainMenu"));
  assert.equal(s.web.motion, "reporting");
  assert.equal(await count("lock screen"), 0, "the menu lets the screen dim");

  // Hidden at once, inside the start-up's three seconds, when the game cannot pause yet.
  await tap(page, "StartButton");
  s = await until(page, "the run to start", (s) => s.game.Top.isGamePlaying);
  assert.ok(s.game.Top.isSpeedingUp);
  await setHidden(page, true);
  await setHidden(page, false);
  s = await until(page, "the pause once the run can", (s) => s.game.CoreButtonHandler.isGamePaused);
  assert.ok(!s.game.Top.isSpeedingUp && !s.web.screenOn);
  // Whether a frame came between the start and the hiding, the lock was taken and let go.
  assert.ok((await count("lock screen")) >= 1);
  assert.equal(await held(), 0, "hidden, then paused: let go");

  await tap(page, "BackButton");
  await until(page, "the run again", (s) => !s.game.CoreButtonHandler.isGamePaused && s.web.screenOn);
  assert.equal(await held(), 1);
  // Turned sideways where the page could not lock it upright: the notice covers the game, which
  // pauses once it can.
  await page.setViewportSize({ width: 640, height: 360 });
  await until(page, "the pause when sideways", (s) => s.game.CoreButtonHandler.isGamePaused);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("turn")).display), "flex");
  await page.setViewportSize({ width: 360, height: 640 });
  const upright = await until(page, "the upright canvas", (s) => s.web.width === 360 && s.web.height === 640);
  await until(page, "a frame laid out upright", (s) => s.web.frames > upright.web.frames + 1);
  await tap(page, "BackButton");
  await until(page, "the run once more", (s) => !s.game.CoreButtonHandler.isGamePaused && s.web.screenOn);
  assert.equal(await held(), 1);
  assert.equal(await page.evaluate(() => window.rollwayTest.call("Top.Dead")), "");
  await until(page, "the death", (s) => s.game.Top.isDead && !s.web.screenOn);
  assert.equal(await held(), 0);
  assert.ok((await calls()).includes("vibrate 200"), `a buzz at the death: ${await calls()}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("no buzz while the player has switched VIBRATION off", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, { initScript: stubs });
  const calls = () => page.evaluate(() => window.__calls.slice());
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("IntroFinished"));
  await tap(page, "IntroFinished");
  await until(page, "the menu", (s) => shows(s, "MainMenu"));
  await tap(page, "SettingsButton");
  await until(page, "the settings", (s) => s.game.buttons.includes("VibrationSwitch"));
  await tap(page, "VibrationSwitch");
  await until(page, "vibration off", (s) => s.game.prefs.VibrationOn === 0);
  await tap(page, "BackButton");
  await until(page, "the menu again", (s) => shows(s, "MainMenu"));
  await tap(page, "StartButton");
  await until(page, "the run to start", (s) => s.game.Top.isGamePlaying);
  assert.equal(await page.evaluate(() => window.rollwayTest.call("Top.Dead")), "");
  const s = await until(page, "the death", (s) => s.game.Top.isDead);
  await until(page, "a few frames after it", (t) => t.web.frames > s.web.frames + 5);
  assert.ok(!(await calls()).some((c) => c.startsWith("vibrate")), `no buzz: ${await calls()}`);
  assert.deepEqual(errors, []);
  await context.close();
});
