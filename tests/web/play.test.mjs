// A new player's first visit on a phone: the intro, a run steered by tilting the phone right, a
// jump, the page hidden mid-run, and the saved state back after a reload.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  startServer, launch, phone, open, tiltSensorScript, tilt, snapshot, until, waitForGame, tap,
  shot, report, shows,
} from "./harness.mjs";

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// How far the ball sits right of the track's middle line, across the track's heading.
function rightOfMiddle(top) {
  const yaw = (top.middleEuler[1] * Math.PI) / 180;
  const right = [Math.cos(yaw), 0, -Math.sin(yaw)];
  const d = top.ball.map((v, k) => v - top.middle[k]);
  return d[0] * right[0] + d[2] * right[2];
}

test("a first visit: intro, a tilted run with a jump, a pause on hiding, the state kept", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, { initScript: tiltSensorScript });

  await waitForGame(page);
  const firstFrame = await page.evaluate(() => performance.getEntriesByName("rollway-first-frame")[0].startTime);
  await shot(page, "splash.png");
  let s = await until(page, "the intro", (s) => shows(s, "Intro"));
  const firstScreen = await page.evaluate(() => performance.now());
  assert.equal(s.web.motion, "reporting", "the phone's tilt readings reach the game");
  assert.ok(s.web.hdr, "WebGL2 with float targets: the glow is drawn in HDR");
  // Headless Chromium draws with SwiftShader: the GPU's real name, not the browser's, picks the tier.
  assert.equal(s.web.quality, "low", "a software GPU behind the browser starts on the low tier");
  await shot(page, "intro.png");

  // The intro: welcome, the steering choice (tilt), then the menu.
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  await tap(page, "TiltCard");
  await until(page, "tilt chosen", (s) => s.game.prefs.GyroEnabled === 1);
  await shot(page, "intro-steering.png");
  await tap(page, "IntroFinished");
  s = await until(page, "the menu", (s) => shows(s, "MainMenu"));
  assert.equal(s.web.audio, true, "the first tap started the sound");
  await page.waitForTimeout(500);
  await shot(page, "menu.png");

  // A run, the phone tipped 30 degrees to the right.
  await tap(page, "StartButton");
  await until(page, "the run to start", (s) => s.game.Top.isGamePlaying);
  await tilt(page, 30);
  s = await until(page, "the start-up to end", (s) => !s.game.Top.isSpeedingUp);
  const loopBefore = s.web.loopAllocations;
  const framesBefore = s.web.frames, allocatingBefore = s.web.allocatingFrames;
  s = await until(page, "the ball to steer right", (s) => s.game.Top.gyroInput > 0.2 && rightOfMiddle(s.game.Top) > 0.1);
  assert.ok(s.web.acceleration[0] > 0.4, `gravity tipped right reads as x > 0 (got ${s.web.acceleration})`);
  assert.ok(!s.game.Top.isDead);
  await shot(page, "run.png");

  await tap(page, "JumpButtonBig");
  await until(page, "the jump", (s) => s.game.Top.isJumping || s.game.Top.altitude > 0);

  s = await until(page, "a second of running", (s) => s.web.frames >= framesBefore + 30);
  const loopAllocations = s.web.loopAllocations - loopBefore;
  const frames = s.web.frames - framesBefore;
  report("per-frame allocations in a run", {
    frames, pageLoopAllocations: loopAllocations,
    engineFramesThatAllocated: s.web.allocatingFrames - allocatingBefore,
  });
  assert.equal(loopAllocations, 0, "the page's loop, input and sound allocate nothing per frame");

  // The tab goes to the background mid-run: the game pauses itself, as its pause button would.
  if (!s.game.Top.isDead) {
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    s = await until(page, "the pause", (s) => s.game.CoreButtonHandler.isGamePaused);
    assert.ok(shows(s, "Settings"), "the pause screen shows");
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await page.waitForTimeout(300);
    await shot(page, "paused.png");
  }

  const before = (await snapshot(page)).game.prefs;
  assert.equal(before.IsGameNew, 1);
  assert.equal(typeof before.Coin, "number");
  await page.reload();
  await waitForGame(page);
  s = await until(page, "the game after the reload", (s) => s.game.scene === 1 && shows(s, "MainMenu"));
  assert.equal(s.game.prefs.Coin, before.Coin, "the coins are kept");
  assert.equal(s.game.prefs.IsGameNew, 1, "a returning player skips the intro");
  assert.equal(s.game.prefs.GyroEnabled, 1);
  const stored = await page.evaluate(() => localStorage.getItem("rollway.Coin"));
  assert.equal(stored, `i:${before.Coin}`, "stored with its kind");

  report("first frame after navigation (ms, budget 1500)", Math.round(firstFrame));
  report("first screen after the 2.5 s splash (ms)", Math.round(firstScreen));
  assert.ok(firstFrame < 15000, "a generous ceiling: the page shows something");
  assert.deepEqual(errors, [], "no console errors");
  await context.close();
});

test("the first visit's download", async () => {
  server.requests.length = 0;
  const context = await phone(browser);
  const { page, errors, logs } = await open(context, server.url + "?log=info");
  await waitForGame(page);
  const made = logs.find((l) => /sounds and materials made in/.test(l));
  assert.ok(made, "the start-up reports its cost");
  report("start-up before the first frame", made.replace(/^log: web: /, ""));
  // The service worker's copy of the build is part of the visit too.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForTimeout(500);
  const sent = server.requests.reduce((n, r) => n + r.bytes, 0);
  const files = {};
  for (const r of server.requests) files[`${r.path} ${r.status}`] = (files[`${r.path} ${r.status}`] || 0) + r.bytes;
  report("first visit, bytes sent (gzip, budget 1500000)", sent);
  report("first visit, by request", files);
  assert.ok(sent < 1_500_000, `the first visit stays under 1.5 MB (sent ${sent})`);
  assert.deepEqual(errors, []);
  await context.close();
});
