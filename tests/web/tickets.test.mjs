// Runs played in the page against the real leaderboard server: one dealt from the server's ticket
// ranks as played online; one played while the server cannot be reached waits in the page's saved
// state across a reload and arrives, once, when the server is back.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import {
  repo, testSite, startServer, startLeaderboard, launch, phone, open, waitForGame, tap, until, shows, tiltSensorScript, throughIntroWithTilt
} from "./harness.mjs";

const site = join(repo, "build-web", "tickets-test-site");
const scratch = mkdtempSync(join(tmpdir(), "rollway-tickets-web-"));
let web, browser;

// Rows of a query on a server's database, columns split by "|".
function rows(name, query) {
  const out = execFileSync("sqlite3", [join(scratch, name, "server.sqlite"), query], { encoding: "utf8" });
  return out.split("\n").filter((l) => l.length > 0).map((l) => l.split("|"));
}

async function waitFor(what, fn, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const v = fn();
    if (v) return v;
    if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

function deploy(serverUrl) {
  rmSync(site, { recursive: true, force: true });
  cpSync(testSite, site, { recursive: true });
  const page = join(site, "index.html");
  writeFileSync(page, readFileSync(page, "utf8").replace("<meta charset=\"utf-8\">",
    `<meta charset="utf-8">\n<meta name="rollway-server" content="${serverUrl}">`));
}

// PLAY on the menu, a few seconds of the run, the ball's end, and PLAY AGAIN, which ends the
// run's journal and hands it over.
async function playARun(page) {
  await until(page, "the menu", (s) => shows(s, "MainMenu"), 60000);
  await tap(page, "StartButton");
  await until(page, "the run to score", (s) => s.game.Top.isGamePlaying && s.game.Score.realScore > 0, 30000);
  assert.equal(await page.evaluate(() => window.rollwayTest.call("Top.Dead")), "");
  await until(page, "the death screen", (s) => s.game.buttons.includes("RestartButton"));
  await tap(page, "RestartButton");
}

const outbox = (page) => page.evaluate(() => localStorage.getItem("rollway.OnlineOutbox"));

before(async () => {
  browser = await launch();
  deploy("http://127.0.0.1:1");
  web = await startServer(site);
});
after(async () => {
  await browser?.close();
  web?.stop();
  rmSync(site, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
});

test("a run played in the page on the server's ticket ranks as played online", async () => {
  const server = await startLeaderboard(join(scratch, "online"), new URL(web.url).origin);
  try {
    deploy(server.url);
    const context = await phone(browser);
    const { page } = await open(context, web.url, { initScript: tiltSensorScript });
    await throughIntroWithTilt(page);
    // The ticket is fetched ahead, while the menu shows.
    await waitFor("a ticket", () => rows("online", "SELECT COUNT(*) FROM tickets")[0]?.[0] >= 1);
    await playARun(page);
    const [run] = await waitFor("the run verified",
      () => { const r = rows("online", "SELECT status, offline, ticket_id, score FROM runs"); return r.length && r[0][0] !== "0" && r; });
    assert.equal(run[0], "1", "verified");
    assert.equal(run[1], "0", "not offline");
    assert.ok(run[2].length > 0, "with its ticket");
    const board = await (await fetch(`${server.url}/v1/boards/rollway_high_score`)).json();
    assert.equal(board.entries.length, 1);
    assert.equal(board.entries[0].offline, false);
    assert.equal(board.entries[0].score, Number(run[3]));
    await context.close();
  } finally {
    await server.stop();
  }
});

test("a run played while the server is down waits across a reload and arrives once", async () => {
  // The server's port, then the server down while the run is played and the page reloaded.
  const origin = new URL(web.url).origin;
  const first = await startLeaderboard(join(scratch, "queue"), origin);
  await first.stop();
  deploy(first.url);
  const context = await phone(browser);
  const { page } = await open(context, web.url, { initScript: tiltSensorScript });
  await throughIntroWithTilt(page);
  await playARun(page);
  await page.waitForFunction(() => localStorage.getItem("rollway.OnlineOutbox"), null, { timeout: 30000 });
  const kept = await outbox(page);
  assert.match(kept, /"run"/);
  assert.doesNotMatch(kept, /"ticket"/, "no ticket: the server dealt none");
  await page.reload();
  await waitForGame(page);
  // The client may try the dead server once more before the reload: the count of tries moves,
  // the run and its replay must not.
  const waiting = (text) => JSON.parse(text.replace(/^s:/, "")).map(({ attempts, ...run }) => run);
  assert.deepEqual(waiting(await outbox(page)), waiting(kept), "the reload kept it");

  const back = await startLeaderboard(join(scratch, "queue"), origin, first.port);
  try {
    const [run] = await waitFor("the run to arrive and be verified",
      () => { const r = rows("queue", "SELECT status, offline FROM runs"); return r.length && r[0][0] !== "0" && r; }, 90000);
    assert.deepEqual(run, ["1", "1"], "verified, and marked as played offline");
    await page.waitForFunction(() => !localStorage.getItem("rollway.OnlineOutbox"), null, { timeout: 30000 });
    // Once more: nothing is sent again.
    await page.reload();
    await waitForGame(page);
    await page.waitForTimeout(3000);
    assert.equal(rows("queue", "SELECT COUNT(*) FROM runs")[0][0], "1", "exactly once");
    const board = await (await fetch(`${back.url}/v1/boards/rollway_high_score`)).json();
    assert.equal(board.entries.length, 1);
    assert.equal(board.entries[0].offline, true);
  } finally {
    await context.close();
    await back.stop();
  }
});
