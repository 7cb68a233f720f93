// The page's start: the bar painted first and naming the real phases, the songs made off the
// page's thread after the first frame, and a returning player's songs taken from the cache (a
// damaged copy made again, nothing lost).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startServer, launch, phone, open, waitForGame, report } from "./harness.mjs";

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// Every main-thread task over 50 ms, from the page's first moment.
const longTasks = `
  window.__long = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.__long.push({ at: e.startTime, ms: e.duration });
  }).observe({ type: "longtask", buffered: true });
`;
const songsIn = (page) =>
  page.waitForFunction(() => (window.rollwaySongs || []).length === 2, null, { timeout: 60000 });
const songs = (page) => page.evaluate(() => window.rollwaySongs.map((s) => `${s.name} ${s.from}`));
const mark = (page, name) => page.evaluate((n) => performance.getEntriesByName(n)[0]?.startTime, name);

test("the bar is painted first and names the phases; the songs never hold the page up", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url, { initScript: longTasks });
  await waitForGame(page);
  await songsIn(page);
  const phases = await page.evaluate(() => window.rollwayPhases);
  assert.deepEqual(phases.map((p) => p.phase), ["download", "compile", "sounds"]);
  const firstFrame = await mark(page, "rollway-first-frame");
  const paint = await mark(page, "first-contentful-paint");
  const compiled = await mark(page, "rollway-compiled");
  for (let i = 1; i < phases.length; ++i) assert.ok(phases[i].at >= phases[i - 1].at, "in order");
  assert.ok(phases[2].at >= compiled, "the sounds come once the module is compiled");
  assert.ok(paint < firstFrame, `the bar is on screen before the game's first frame (${paint} < ${firstFrame})`);

  // From the first frame to the last song: the songs are made elsewhere, the frames go on.
  const lastSong = await page.evaluate(() => Math.max(...window.rollwaySongs.map((s) => s.at)));
  const tasks = await page.evaluate(() => window.__long);
  const meanwhile = tasks.filter((t) => t.at + t.ms > firstFrame && t.at < lastSong);
  const longest = Math.round(Math.max(0, ...meanwhile.map((t) => t.ms)));
  report("longest task while the songs are made (ms, budget 50)", longest);
  report("first contentful paint, first game frame (ms)", [Math.round(paint), Math.round(firstFrame)]);
  // Made on the page's thread, the songs were one task of seconds.
  assert.ok(longest < 200, `no task holds the page while the songs are made (longest ${longest} ms)`);
  assert.deepEqual(await songs(page), ["Menusong worker", "Gamesong worker"]);
  const s = await page.evaluate(() => window.rollwayTest.snapshot());
  assert.equal(s.web.drawEvery, 1, "a 60 Hz display is drawn at every refresh");
  assert.deepEqual(errors, []);
  await context.close();
});

test("a first visit downloads the song maker once, for the songs and the offline copy alike", async () => {
  const context = await phone(browser);
  server.requests.length = 0;
  const { page, errors } = await open(context, server.url);
  await waitForGame(page);
  await songsIn(page);
  assert.deepEqual(await songs(page), ["Menusong worker", "Gamesong worker"]);
  // The service worker is installed once its copy of the build is whole.
  await page.evaluate(() => navigator.serviceWorker.ready);
  const kept = await page.evaluate(() => caches.open(`rollway-${window.rollwayBuild.hash}`)
    .then((c) => c.keys()).then((k) => k.map((r) => new URL(r.url).pathname)));
  const asked = (file) => server.requests.filter((r) => r.path.split("?")[0] === `/${file}`).length;
  for (const file of ["rollway-songs.js", "rollway-songs.wasm"]) {
    assert.ok(kept.includes(`/${file}`), `${file} is in the offline copy`);
    assert.equal(asked(file), 1, `${file} was downloaded once`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test("a returning player's songs come from the cache; a damaged copy is made again", async () => {
  const context = await phone(browser);
  const { page, errors } = await open(context, server.url);
  await waitForGame(page);
  await songsIn(page);
  const version = await page.evaluate(() => window.rollwayBuild.songs);
  assert.match(version, /^[0-9a-f]{16}$/);
  // Both songs are in before the next visit.
  await page.waitForFunction((v) => caches.open(`songs-${v}`).then((c) => c.keys()).then((k) => k.length === 2),
    version, { timeout: 30000, polling: 200 });

  await page.reload();
  await waitForGame(page);
  await songsIn(page);
  assert.deepEqual(await songs(page), ["Menusong cache", "Gamesong cache"]);

  // A copy cut short (a full disk, say): refused, dropped, made again and kept whole.
  const whole = await page.evaluate((v) => caches.open(`songs-${v}`).then(async (c) => {
    const key = (await c.keys()).find((r) => r.url.endsWith("/Menusong"));
    const bytes = await (await c.match(key)).arrayBuffer();
    await c.put(key, new Response(bytes.slice(0, bytes.byteLength - 4)));
    return bytes.byteLength;
  }), version);
  errors.length = 0;
  await page.reload();
  await waitForGame(page);
  await songsIn(page);
  assert.deepEqual((await songs(page)).sort(), ["Gamesong cache", "Menusong worker"]);
  assert.equal(errors.length, 1, `one error, for the damaged copy: ${errors}`);
  assert.match(errors[0], /Menusong.*instead of/);
  await page.waitForFunction(([v, n]) => caches.open(`songs-${v}`).then(async (c) => {
    const r = await c.match("songs/Menusong");
    return r && (await r.arrayBuffer()).byteLength === n && (await c.keys()).length === 2;
  }), [version, whole], { timeout: 30000, polling: 200 });
  errors.length = 0;
  await page.reload();
  await waitForGame(page);
  await songsIn(page);
  assert.deepEqual(await songs(page), ["Menusong cache", "Gamesong cache"]);
  assert.deepEqual(errors, []);
  await context.close();
});
