// The best run watched in the page: a run played there is kept in the browser's storage, still
// there after a reload, and the leaderboard's WATCH plays it on the game's own screens (faster with
// N) to the run's own score; Escape gives the game back on its menu with the player's saved state
// as it was.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  startServer, launch, phone, open, tiltSensorScript, tilt, snapshot, until, waitForGame, tap,
  shot, shows, throughIntroWithTilt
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

// Every entry of the page's storage under the prefix, as the browser holds it.
const stored = (page, prefix) => page.evaluate((p) => {
  const all = {};
  for (let i = 0; i < localStorage.length; ++i) {
    const k = localStorage.key(i);
    if (k.startsWith(p)) all[k] = localStorage.getItem(k);
  }
  return all;
}, prefix);

test("the best run, kept across a reload, watched from the leaderboard", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, { initScript: tiltSensorScript });
  await throughIntroWithTilt(page);

  // A run swayed across the lanes until the ball meets something; the death screen's back key
  // goes to the menu, and the run's replay onto the shelf.
  await tap(page, "StartButton");
  await until(page, "the run to start", (s) => s.game.Top.isGamePlaying);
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
  const score = dead.game.Score.realScore;
  assert.ok(score > 0, "the run scored");
  await until(page, "the death screen", (s) => s.game.buttons.includes("RestartButton"));
  await page.keyboard.press("Escape");
  await until(page, "the menu after the run", (s) => shows(s, "MainMenu"));
  let shelf = {};
  for (const start = Date.now(); !shelf["rollway-replays.best"] && Date.now() - start < 10000;) {
    shelf = await stored(page, "rollway-replays.");
    await page.waitForTimeout(100);
  }
  assert.deepEqual(Object.keys(shelf).sort(), ["rollway-replays.best", "rollway-replays.last-1"]);
  assert.equal(shelf["rollway-replays.best"], shelf["rollway-replays.last-1"]);
  assert.equal(shelf["rollway-replays.best"], `s:${await page.evaluate(() => window.rollwayTest.lastReplay())}`,
    "the shelf keeps the finished run's replay as it is");

  // A reload: the best replay is still there, and WATCH offers it.
  await page.reload();
  await waitForGame(page);
  let s = await until(page, "the menu after the reload", (s) => s.game.scene === 1 && shows(s, "MainMenu"));
  const prefs = s.game.prefs;
  const saved = await stored(page, "rollway.");
  assert.deepEqual(await stored(page, "rollway-replays."), shelf, "the replays outlive the page");
  await tap(page, "LeaderboardButton");
  await until(page, "WATCH", (s) => s.game.buttons.includes("WatchBestButton"));
  await tap(page, "WatchBestButton");
  s = await until(page, "the replay to play", (s) => s.game.Top?.isGamePlaying && s.game.screens.RunDisplay);
  assert.notDeepEqual(s.game.prefs, prefs, "the replay plays on saved values of its own");
  // x2, then x4: the run's own pace would take as long as it was played.
  await page.keyboard.press("n");
  await page.keyboard.press("n");
  s = await until(page, "the run's score", (s) => s.game.Top.isDead, 90000);
  assert.equal(s.game.Score.realScore, score, "the replay comes to the run's score");
  await shot(page, "watched.png");

  // Escape leaves: the menu, and the player's saved state as it was before the replay.
  await page.keyboard.press("Escape");
  s = await until(page, "the menu after watching", (s) => shows(s, "MainMenu") && !s.game.Top?.isGamePlaying);
  assert.deepEqual(s.game.prefs, prefs, "the player's saved values are untouched");
  assert.deepEqual(await stored(page, "rollway."), saved, "and so is the page's storage of them");
  assert.deepEqual(await stored(page, "rollway-replays."), shelf, "watching keeps no replay of its own");
  assert.deepEqual(errors, [], "no console errors");
  await context.close();
});
