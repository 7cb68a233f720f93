// The service worker: after one visit the game starts with no network, and a new build served
// later replaces the old one whole.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { cpSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { repo, testSite, startServer, launch, phone, open, waitForGame } from "./harness.mjs";

// A copy of the site that the test may "deploy" a new build into.
const site = join(repo, "build-web", "offline-test-site");
let server, browser;
before(async () => {
  rmSync(site, { recursive: true, force: true });
  cpSync(testSite, site, { recursive: true });
  server = await startServer(site);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
  rmSync(site, { recursive: true, force: true });
});

async function controlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
}
// The builds' caches; the songs' own (kept by the song code's version) are beside them.
const cacheNames = (page) => page.evaluate(() => caches.keys().then((k) => k.filter((n) => n.startsWith("rollway-"))));
const songCaches = (page) => page.evaluate(() => caches.keys().then((k) => k.filter((n) => n.startsWith("songs-"))));
const buildOf = (page) => page.evaluate(() => window.rollwayBuild.hash);

test("offline after the first visit, and a new build takes over cleanly", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url);
  await waitForGame(page);
  const first = await buildOf(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await controlled(page);
  await waitForGame(page);
  assert.deepEqual(await cacheNames(page), [`rollway-${first}`]);

  server.requests.length = 0;
  await context.setOffline(true);
  await page.reload();
  await waitForGame(page);
  assert.equal(await buildOf(page), first);
  assert.deepEqual(server.requests, [], "nothing reached the server");
  await context.setOffline(false);

  // A new build: the same files under a new hash (the page and the worker carry it).
  const next = first.split("").reverse().join("");
  server.requests.length = 0;
  for (const name of ["index.html", "sw.js"]) {
    const file = join(site, name);
    writeFileSync(file, readFileSync(file, "utf8").replaceAll(first, next));
  }
  // This visit still runs the installed build; meanwhile the new one is found (here asked for
  // at once, as the browser does on its own schedule) and installed beside it.
  await page.reload();
  await waitForGame(page);
  assert.equal(await buildOf(page), first);
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  const deadline = Date.now() + 30000;
  let names = await cacheNames(page);
  while (!(names.length === 1 && names[0] === `rollway-${next}`) && Date.now() < deadline) {
    await page.waitForTimeout(200);
    names = await cacheNames(page);
  }
  assert.deepEqual(names, [`rollway-${next}`], "the old build's cache is gone once the new one is whole");
  await page.reload();
  await waitForGame(page);
  assert.equal(await buildOf(page), next);
  const songs = await page.evaluate(() => `songs-${window.rollwayBuild.songs}`);
  assert.deepEqual(await songCaches(page), [songs], "a build with the same song code keeps its songs");
  assert.deepEqual(errors, []);
  await context.close();
});
