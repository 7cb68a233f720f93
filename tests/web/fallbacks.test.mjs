// What the page does when the phone or the browser does not give it everything: no motion
// sensor, a refused motion permission, no float render targets, damaged saved state, a screen of
// more pixels than CSS pixels.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launch, phone, open, until, waitForGame, tap, shot, shows, output } from "./harness.mjs";

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

async function noticeText(page) {
  return page.evaluate(() => {
    const n = document.getElementById("notice");
    return n.className === "shown" ? n.textContent : "";
  });
}

test("no sensor answers: on-screen steering, through the game's own choice, with a word", async () => {
  const context = await phone(browser);
  // Headless Chromium has no sensor; it sends one empty reading at load and nothing after.
  const { page, errors } = await open(context, server.url);
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  await tap(page, "TiltCard");
  const s = await until(page, "on-screen steering", (s) => s.game.prefs.GyroEnabled === 0, 15000);
  assert.equal(s.web.motion, "silent");
  assert.ok(s.web.fellBack);
  assert.equal(s.game.ControlButtonsOrganizer.isGyroEnabled, false, "the slider layout is applied");
  assert.match(await noticeText(page), /No motion sensor answered: steer with the on-screen slider/);
  await shot(page, "no-sensor.png");
  // The choice page shows on-screen steering picked; the player may still pick tilt.
  await tap(page, "IntroFinished");
  await until(page, "the menu", (s) => shows(s, "MainMenu"));
  await tap(page, "StartButton");
  const run = await until(page, "a run", (s) => s.game.Top.isGamePlaying);
  assert.equal(run.game.Top.isGyroEnabled, false, "the run steers with the slider");
  await until(page, "the start-up to end", (s) => !s.game.Top.isSpeedingUp);

  // Two fingers: one holds the slider to the right while the other taps the jump button.
  const slider = await page.evaluate(() => window.rollwayTest.element("SteeringSlider"));
  const jump = await page.evaluate(() => window.rollwayTest.element("JumpButtonSmall"));
  assert.ok(slider && jump, "the on-screen controls show");
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  const steer = { x: slider.x, y: slider.y, id: 1 };
  await touch("touchStart", [steer]);
  await touch("touchMove", [{ ...steer, x: slider.x + 60 }]);
  await touch("touchStart", [{ ...steer, x: slider.x + 60 }, { x: jump.x, y: jump.y, id: 2 }]);
  await touch("touchEnd", [{ ...steer, x: slider.x + 60 }]);
  const both = await until(page, "steering right while jumping",
    (s) => s.game.Top.gyroInput > 0.05 && (s.game.Top.isJumping || s.game.Top.altitude > 0));
  assert.ok(!both.game.Top.isDead);
  await touch("touchEnd", []);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a refused motion permission (iOS asks): on-screen steering at once", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, {
    initScript: `
      window.__asked = 0;
      DeviceMotionEvent.requestPermission = () => { window.__asked++; return Promise.resolve("denied"); };
    `,
  });
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  await tap(page, "TiltCard");
  const s = await until(page, "on-screen steering", (s) => s.game.prefs.GyroEnabled === 0, 5000);
  assert.equal(s.web.motion, "refused");
  assert.equal(await page.evaluate(() => window.__asked), 1, "asked once, from the tap");
  assert.match(await noticeText(page), /Tilt steering needs the motion sensor/);
  assert.deepEqual(errors, []);
  await context.close();
});

test("no sound context and blocked storage: a silent, unsaved game that plays, with a word of each", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, {
    initScript: `
      window.AudioContext = window.webkitAudioContext = function () {
        throw new DOMException("too many contexts", "NotSupportedError");
      };
      Object.defineProperty(window, "localStorage", {
        get() { throw new DOMException("blocked", "SecurityError"); } });
      window.__notices = [];
      document.addEventListener("DOMContentLoaded", () => {
        const n = document.getElementById("notice");
        new MutationObserver(() => __notices.push(n.textContent)).observe(n, { childList: true });
      });
    `,
  });
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  await tap(page, "TiltCard");
  // The taps still reach the game: the sensor's silence turns it to on-screen steering.
  await until(page, "on-screen steering", (s) => s.game.prefs.GyroEnabled === 0, 15000);
  await tap(page, "IntroFinished");
  await until(page, "the menu", (s) => shows(s, "MainMenu"));
  await tap(page, "StartButton");
  const s = await until(page, "a run", (s) => s.game.Top.isGamePlaying);
  assert.equal(s.web.audio, false);
  const notices = (await page.evaluate(() => window.__notices)).join("\n");
  for (const line of [/not saving the game/, /plays no sound/, /No motion sensor answered/])
    assert.equal(notices.split("\n").filter((l) => line.test(l)).length > 0, true, `${line} in ${notices}`);
  assert.equal(errors.length, 2, `the storage and the sound, once each: ${errors}`);
  assert.ok(errors.some((e) => /storage is blocked/.test(e)));
  assert.ok(errors.some((e) => /no Web Audio/.test(e)));
  await context.close();
});

test("without float render targets the renderer falls back and still draws", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, {
    initScript: `
      const get = WebGL2RenderingContext.prototype.getExtension;
      WebGL2RenderingContext.prototype.getExtension = function (name) {
        return /color_buffer_float|float_blend/i.test(name) ? null : get.call(this, name);
      };
      const list = WebGL2RenderingContext.prototype.getSupportedExtensions;
      WebGL2RenderingContext.prototype.getSupportedExtensions = function () {
        return list.call(this).filter((n) => !/color_buffer_float|float_blend/i.test(n));
      };
    `,
  });
  await waitForGame(page);
  const s = await until(page, "the intro", (s) => shows(s, "Intro"));
  assert.equal(s.web.hdr, false);
  await page.waitForTimeout(500);
  const png = await page.screenshot({ path: `${output}/intro-without-hdr.png` });
  // Something bright is on screen: the title's glow, the button.
  const lit = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const c = document.createElement("canvas");
    c.width = 36; c.height = 64;
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0, 36, 64);
    const d = g.getImageData(0, 0, 36, 64).data;
    let bright = 0;
    for (let k = 0; k < d.length; k += 4) if (d[k] + d[k + 1] + d[k + 2] > 300) bright++;
    return bright;
  }, png.toString("base64"));
  assert.ok(lit > 20, `the picture is not black (${lit} bright pixels)`);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a damaged saved entry is reported and skipped; the others are kept", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, {
    initScript: `
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem("rollway.Coin", "i:12abc");
        localStorage.setItem("rollway.MusicOn", "nonsense");
        localStorage.setItem("rollway.highScorePS", "i:4200");
        localStorage.setItem("rollway.IsGameNew", "i:1");
        // Numbers outside the game's one grammar, and a NUL that must not shift the entries.
        localStorage.setItem("rollway.gameSpeed", "f:0x1p3");
        localStorage.setItem("rollway.forwardSpeedLimit", "f:1e999");
        localStorage.setItem("rollway.coridorTurningSpeed", "f:nan");
        localStorage.setItem("rollway.outOfCoridorTurningCoef", "i:5\u0000junk");
        localStorage.setItem("someone-else", "left alone");
      }
    `,
  });
  await waitForGame(page);
  const s = await until(page, "the menu", (s) => shows(s, "MainMenu"));
  assert.equal(s.game.prefs.highScorePS, 4200, "the good entries are read");
  assert.equal(s.game.MenuSceneManager.highScore, 4200);
  assert.equal(s.game.prefs.Coin, 0, "the damaged coin count is skipped, then written afresh");
  assert.equal(errors.length, 6, `one error a damaged entry: ${errors}`);
  for (const key of ["Coin", "MusicOn", "gameSpeed", "forwardSpeedLimit", "coridorTurningSpeed", "outOfCoridorTurningCoef"])
    assert.ok(errors.some((e) => e.includes(`"${key}" is damaged`)), key);
  for (const key of ["gameSpeed", "forwardSpeedLimit", "coridorTurningSpeed", "outOfCoridorTurningCoef"])
    assert.equal(s.game.prefs[key], undefined, `${key} is not read`);
  assert.equal(await page.evaluate(() => localStorage.getItem("someone-else")), "left alone");
  assert.equal(await page.evaluate(() => localStorage.getItem("rollway.Coin")), "i:0");
  await context.close();
});

test("the canvas draws at the device's pixel ratio", async () => {
  const context = await phone(browser, { viewport: { width: 200, height: 356 }, deviceScaleFactor: 2 });
  const { page, errors } = await open(context, server.url);
  await waitForGame(page);
  const s = await until(page, "a frame", (s) => s.web.frames > 2);
  assert.equal(s.web.width, 400);
  assert.equal(s.web.height, 712);
  assert.deepEqual(errors, []);
  await context.close();
});
