// The page against the real leaderboard server: the site's <meta name="rollway-server"> names it,
// the browser's fetch signs in across origins where the server's CORS setting allows the page's
// origin, and the leaderboard screen shows the world board; an origin the server does not list
// plays offline.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repo, testSite, startServer, startLeaderboard, launch, phone, open, waitForGame, tap, until, shot } from "./harness.mjs";

const site = join(repo, "build-web", "online-test-site");
let web, browser;
const scratch = mkdtempSync(join(tmpdir(), "rollway-online-web-"));

// The site, deployed with a server's address in its page.
function deploy(serverUrl) {
  rmSync(site, { recursive: true, force: true });
  cpSync(testSite, site, { recursive: true });
  const page = join(site, "index.html");
  writeFileSync(page, readFileSync(page, "utf8").replace("<meta charset=\"utf-8\">",
    `<meta charset="utf-8">\n<meta name="rollway-server" content="${serverUrl}">`));
}

before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
  web?.stop();
  rmSync(site, { recursive: true, force: true });
  rmSync(scratch, { recursive: true, force: true });
});

async function leaderboardOf(page) {
  await until(page, "the menu", (s) => s.game.buttons.includes("LeaderboardButton"), 60000);
  await tap(page, "LeaderboardButton");
  return until(page, "the leaderboard screen", (s) => s.game.LeaderboardScreen.shown, 30000);
}

test("the page signs in to the site's server across origins and shows the world board", async () => {
  // The page's origin is known once its server listens: the leaderboard server is told it.
  deploy("http://127.0.0.1:1");
  web = await startServer(site);
  const origin = new URL(web.url).origin;
  const allowed = await startLeaderboard(join(scratch, "allowed"), origin);
  const refused = await startLeaderboard(join(scratch, "refused"), "https://elsewhere.example");
  try {
    for (const [server, online] of [[allowed, true], [refused, false]]) {
      deploy(server.url);
      const context = await phone(browser);
      const { page, errors } = await open(context, web.url, {
        initScript: "localStorage.setItem('rollway.IsGameNew', 'i:1');" });
      await waitForGame(page);
      const s = await leaderboardOf(page);
      const screen = s.game.LeaderboardScreen;
      assert.equal(screen.signedIn, online, JSON.stringify(screen).slice(0, 300));
      assert.equal(screen.online, online);
      if (online) {
        assert.equal(screen.rank, 0, "no run of this page's player is ranked yet");
        await shot(page, "online-leaderboard.png");
      }
      // A refused origin is a failed sign-in (at the scene's start and at the screen's), said as
      // such, and the game goes on.
      const signInErrors = errors.filter((e) => e.includes("the sign-in to"));
      if (online) assert.equal(signInErrors.length, 0, errors.join("\n"));
      else assert.ok(signInErrors.length >= 1, errors.join("\n"));
      await context.close();
    }
  } finally {
    allowed.stop();
    refused.stop();
  }
});
