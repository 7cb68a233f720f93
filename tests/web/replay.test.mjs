// A run played in the page, its replay verified by the desktop build: the page's simulation
// (WebAssembly, Emscripten's C library, the browser's frame times) and the desktop's (GCC, glibc)
// must agree bit for bit, state hash by state hash.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  startServer, launch, phone, open, tiltSensorScript, tilt, until, tap, shows, throughIntroWithTilt
} from "./harness.mjs";

const desktop = fileURLToPath(new URL("../../build/release/rollway", import.meta.url));

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

test("a run played in the page verifies with the desktop build",
  { skip: !existsSync(desktop) && "no desktop build at build/release/rollway" }, async () => {
    const context = await phone(browser);
    const { page, errors } = await open(context, server.url, { initScript: tiltSensorScript });
    await throughIntroWithTilt(page);

    // A run steered across the lanes, with a jump and a pause, until the ball meets something.
    await tap(page, "StartButton");
    await until(page, "the run to start", (s) => s.game.Top.isGamePlaying);
    await tilt(page, 25);
    await until(page, "the start-up to end", (s) => !s.game.Top.isSpeedingUp);
    await tap(page, "JumpButtonBig");
    await page.waitForTimeout(1000);
    await page.evaluate(() => {
      Object.defineProperty(document, "hidden", { value: true, configurable: true });
      Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await until(page, "the pause", (s) => s.game.CoreButtonHandler.isGamePaused);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event("visibilitychange"));
    });
    await page.waitForTimeout(300);
    await tap(page, "BackButton");
    await until(page, "the run again", (s) => !s.game.Top.isDead);
    const sway = [-25, 0, 25, 0];
    let dead;
    for (let k = 0; !dead; ++k) {
      await tilt(page, sway[k % sway.length]);
      try {
        dead = await until(page, "the ball to die", (s) => s.game.Top.isDead, 700);
      } catch {
        assert.ok(k < 200, "the ball met nothing in two minutes of swaying");
      }
    }
    await until(page, "the death screen", (s) => s.game.buttons.includes("RestartButton"));
    await tap(page, "RestartButton");
    let hex = "";
    for (const start = Date.now(); !hex && Date.now() - start < 10000;) {
      hex = await page.evaluate(() => window.rollwayTest.lastReplay());
      if (!hex) await page.waitForTimeout(100);
    }
    assert.ok(hex.length > 0, "the finished run left its replay");

    const dir = mkdtempSync(join(tmpdir(), "rollway-replay-"));
    try {
      const file = join(dir, "page.replay");
      writeFileSync(file, Buffer.from(hex, "hex"));
      const verdict = JSON.parse(execFileSync(desktop, ["--headless", "--verify", file], { encoding: "utf8" }));
      assert.equal(verdict.verdict, "valid", JSON.stringify(verdict));
      assert.equal(verdict.score, dead.game.Score.realScore, "the desktop counts the page's score");
      assert.equal(verdict.coins, dead.game.Coins.currentCoinCount);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    assert.deepEqual(errors, [], "no console errors");
    await context.close();
  });
