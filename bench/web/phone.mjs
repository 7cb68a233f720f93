// The game in headless Chromium as a mid-range phone would run it: a 412x915 viewport at pixel
// ratio 2.625, the CPU throttled (4x and 6x by default), and a virtual clock that advances 1/60 s
// at each animation frame, so every frame runs the same simulation however slow the machine is.
// For each throttle it measures, in the menu and in a run: the game's JavaScript + WebAssembly
// time per frame (mean, 95th percentile), the WebGL calls per frame and the synchronous ones
// among them (getParameter, getError, checkFramebufferStatus, readPixels: each a round trip to
// the GPU process), and the bytes of render targets; and at start-up, cold and from the service
// worker's cache: first contentful paint, the first game frame, the longest main-thread task and
// where the songs came from. Figures go to build-web/bench/phone.json and a table on stdout.
//
// Usage: node bench/web/phone.mjs [--rates 4,6] [--frames 240] [--tiers]
//   --tiers  also measures the run at each quality tier (the game's auto choice aside)
// Needs the browser tests' build (scripts/web --test) and tests/web/node_modules.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { repo, startServer, launch } from "../../tests/web/harness.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const rates = option("--rates", "4,6").split(",").map(Number);
const frames = Number(option("--frames", "240"));
const tiers = args.includes("--tiers");
if (rates.some((r) => !(r >= 1)) || !(frames > 10)) {
  console.error("phone.mjs: --rates takes throttle factors >= 1 (4,6), --frames a count above 10");
  process.exit(2);
}

const PHONE = { width: 412, height: 915, deviceScaleFactor: 2.625 };
const TARGETS = { meanMs: 4, p95Ms: 8, syncPerFrame: 0, callsPerFrame: 150, targetMiB: 32,
                  startTaskMs: 200, cachedFirstFrameMs: 1500 };

// Put into the page before its own scripts: the clocks, the counting of WebGL calls, the record
// of long tasks and of each animation frame's work.
const instrument = `(() => {
  const real = performance.now.bind(performance);
  const b = window.__bench = { virtual: false, clock: 0, frames: [], calls: 0, sync: 0, byName: {},
                               long: [], targets: new Map(), canvas: null };
  performance.now = () => (b.virtual ? b.clock : real());
  b.start = () => { b.clock = real(); b.virtual = true; };
  b.real = real;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) b.long.push({ at: e.startTime, ms: e.duration });
  }).observe({ type: "longtask", buffered: true });

  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((stamp) => {
    if (b.virtual) b.clock += 1000 / 60;
    const calls = b.calls, sync = b.sync, t0 = real();
    callback(b.virtual ? b.clock : stamp);
    b.frames.push({ ms: real() - t0, calls: b.calls - calls, sync: b.sync - sync });
  });

  const SYNC = new Set(["getParameter", "getError", "checkFramebufferStatus", "readPixels"]);
  // Bytes a pixel of each internal format takes (unlisted: 4).
  const BYTES = { 0x881A: 8, 0x881B: 8, 0x8814: 16, 0x8815: 16, 0x822F: 4, 0x822D: 2, 0x8230: 8,
                  0x822E: 4, 0x8229: 1, 0x822B: 2, 0x81A5: 2, 0x81A6: 4, 0x8CAC: 4, 0x88F0: 4,
                  0x8CAD: 8, 0x8C3A: 4, 0x8058: 4, 0x8059: 4, 0x8C43: 4, 0x8051: 4 };
  const HALF_FLOAT = 0x140B, FLOAT = 0x1406;
  const proto = WebGL2RenderingContext.prototype;
  const ask = proto.getParameter;  // the benchmark's own questions, not counted as the game's
  const bound = new Map();  // texture target -> texture, on the active unit
  let unit = 0;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== "function" || name === "constructor") continue;
    const original = d.value;
    proto[name] = function (...a) {
      b.calls++;
      b.byName[name] = (b.byName[name] || 0) + 1;
      if (SYNC.has(name)) b.sync++;
      const r = original.apply(this, a);
      if (name === "activeTexture") unit = a[0];
      else if (name === "bindTexture") bound.set(unit + ":" + a[0], a[1]);
      else if (name === "deleteTexture" || name === "deleteRenderbuffer") b.targets.delete(a[0]);
      else if (name === "texStorage2D") {
        const t = bound.get(unit + ":" + a[0]);
        if (t) b.targets.set(t, { bytes: a[3] * a[4] * (BYTES[a[2]] || 4) * (a[1] > 1 ? 1.34 : 1), w: a[3], h: a[4], texture: true });
      } else if (name === "texImage2D" && typeof a[3] === "number" && typeof a[4] === "number" && a[1] === 0) {
        const t = bound.get(unit + ":" + a[0]);
        const per = BYTES[a[2]] || (a[7] === HALF_FLOAT ? 8 : a[7] === FLOAT ? 16 : 4);
        if (t) b.targets.set(t, { bytes: a[3] * a[4] * per, w: a[3], h: a[4], texture: true });
      } else if (name === "renderbufferStorage" || name === "renderbufferStorageMultisample") {
        const rb = ask.call(this, this.RENDERBUFFER_BINDING);
        const ms = name === "renderbufferStorageMultisample";
        const [format, w, h] = ms ? [a[2], a[3], a[4]] : [a[1], a[2], a[3]];
        if (rb) b.targets.set(rb, { bytes: w * h * (BYTES[format] || 4) * (ms ? Math.max(1, a[1]) : 1), w, h });
      } else if (name === "framebufferTexture2D" && a[3]) {
        const e = b.targets.get(a[3]);
        if (e) e.attached = true;
      }
      return r;
    };
  }
})();`;

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const round = (x, d = 2) => Math.round(x * 10 ** d) / 10 ** d;

async function measureFrames(page, what) {
  const from = await page.evaluate(() => window.__bench.frames.length);
  await page.waitForFunction((n) => window.__bench.frames.length >= n, from + frames, { timeout: 600000, polling: 200 });
  const got = await page.evaluate(([a, n]) => window.__bench.frames.slice(a, a + n), [from, frames]);
  const snap = await page.evaluate(() => window.rollwayTest.snapshot().web);
  const targets = await page.evaluate(() => {
    let all = 0, attached = 0, widest = 0, tallest = 0;
    for (const t of window.__bench.targets.values()) {
      all += t.bytes;
      if (t.attached || !t.texture) attached += t.bytes;
      widest = Math.max(widest, t.w);
      tallest = Math.max(tallest, t.h);
    }
    const c = document.getElementById("canvas");
    return { all, attached, canvas: [c.width, c.height] };
  });
  const [w, h] = targets.canvas;
  const scale = (1080 * 2400) / (w * h);
  return {
    what,
    meanMs: round(mean(got.map((f) => f.ms))),
    p95Ms: round(quantile(got.map((f) => f.ms), 0.95)),
    callsPerFrame: round(mean(got.map((f) => f.calls)), 1),
    syncPerFrame: round(mean(got.map((f) => f.sync)), 2),
    targetMiB: round(targets.attached / 2 ** 20, 1),
    targetMiBAt1080x2400: round((targets.attached * scale) / 2 ** 20, 1),
    canvas: `${w}x${h}`,
    refreshHz: round(snap.refreshHz, 1),
    drawEvery: snap.drawEvery,
  };
}

async function start(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("rollway-first-frame").length > 0, null, { timeout: 600000 });
  // The first seconds after the first frame belong to the start-up too (the songs, the splash).
  await page.waitForTimeout(3000);
  return page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0]?.startTime;
    const first = at("rollway-first-frame");
    const long = window.__bench.long.filter((t) => t.at < first + 3000);
    return {
      firstContentfulPaintMs: Math.round(at("first-contentful-paint")),
      firstGameFrameMs: Math.round(first),
      longestStartTaskMs: Math.round(Math.max(0, ...long.map((t) => t.ms))),
      phases: (window.rollwayPhases || []).map((p) => `${p.phase}@${Math.round(p.at)}`).join(" "),
      songs: (window.rollwaySongs || []).map((s) => `${s.name} from ${s.from} @${Math.round(s.at)}`).join(", "),
    };
  });
}

async function run() {
  const server = await startServer();
  const browser = await launch();
  // A fresh headless browser spends its first half second bringing up its GPU process (even a
  // bare page paints late then): a page before the measured ones takes that cost.
  {
    const warm = await browser.newContext();
    const page = await warm.newPage();
    await page.setContent("<canvas></canvas><script>document.querySelector('canvas').getContext('webgl2')</script>");
    await page.waitForTimeout(500);
    await warm.close();
  }
  const results = [];
  for (const rate of rates) {
    const context = await browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
      deviceScaleFactor: PHONE.deviceScaleFactor, isMobile: true, hasTouch: true });
    // A returning player: the splash leads to the menu, not the intro.
    await context.addInitScript(() => {
      if (!localStorage.getItem("rollway.IsGameNew")) localStorage.setItem("rollway.IsGameNew", "i:1");
    });
    await context.addInitScript(instrument);
    const page = await context.newPage();
    const errors = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    page.on("pageerror", (e) => errors.push(`uncaught: ${e.message}`));
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate });

    const cold = await start(page, server.url);
    await page.evaluate(() => window.__bench.start());
    await page.waitForFunction(() => window.rollwayTest.snapshot().game.screens.MainMenu === true, null, { timeout: 600000, polling: 500 });
    const menu = await measureFrames(page, "menu");
    await page.evaluate(() => window.rollwayTest.call("Noclip.NoClipSwitch"));
    const error = await page.evaluate(() => window.rollwayTest.call("CoreButtonHandler.StartGameButton"));
    if (error) throw new Error(`the run would not start: ${error}`);
    const run = await measureFrames(page, "run");
    const byTier = [];
    if (tiers) {
      for (const tier of ["high", "medium", "low"]) {
        await page.evaluate((t) => window.rollwayTest.quality(t), tier);
        byTier.push(await measureFrames(page, `run, ${tier}`));
      }
    }
    const calls = await page.evaluate(() => window.__bench.byName);

    // From the service worker's cache: a returning player opens the game afresh (a new page of
    // the same browser profile, the first one closed).
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(1000);
    await page.close();
    const again = await context.newPage();
    again.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    const cdp2 = await context.newCDPSession(again);
    await cdp2.send("Emulation.setCPUThrottlingRate", { rate });
    const cached = await start(again, server.url);
    cached.controlled = await again.evaluate(() => navigator.serviceWorker.controller !== null);
    results.push({ rate, cold, cached, frames: [menu, run, ...byTier], errors,
                   busiestCalls: Object.entries(calls).sort((a, b) => b[1] - a[1]).slice(0, 12) });
    await context.close();
  }
  await browser.close();
  server.stop();
  return results;
}

const results = await run();
const folder = join(repo, "build-web", "bench");
mkdirSync(folder, { recursive: true });
writeFileSync(join(folder, "phone.json"), JSON.stringify({ targets: TARGETS, frames, results }, null, 2) + "\n");

const mark = (ok) => (ok ? "ok" : "OVER");
for (const r of results) {
  console.log(`\nCPU throttled ${r.rate}x, ${PHONE.width}x${PHONE.height} @${PHONE.deviceScaleFactor}, ${frames} frames each`);
  console.log("  where        JS+wasm mean   p95     calls/frame  sync/frame  targets MiB (at 1080x2400)  canvas     Hz    draw every");
  for (const f of r.frames) {
    console.log(`  ${f.what.padEnd(12)} ${String(f.meanMs).padStart(8)} ms ${String(f.p95Ms).padStart(6)} ms ${String(f.callsPerFrame).padStart(10)} ${String(f.syncPerFrame).padStart(11)} ${String(f.targetMiB).padStart(10)} (${f.targetMiBAt1080x2400})${" ".repeat(12)} ${f.canvas.padEnd(10)} ${String(f.refreshHz).padStart(4)}  ${f.drawEvery}`);
  }
  for (const [name, s] of [["cold", r.cold], ["cached", r.cached]])
    console.log(`  start, ${name.padEnd(6)}: first contentful paint ${s.firstContentfulPaintMs} ms, first game frame ${s.firstGameFrameMs} ms, longest task ${s.longestStartTaskMs} ms; ${s.phases}; ${s.songs}`);
  const run = r.frames[1];
  console.log(`  against the targets at this throttle: mean ${mark(run.meanMs <= TARGETS.meanMs)}, p95 ${mark(run.p95Ms <= TARGETS.p95Ms)}, ` +
    `sync ${mark(run.syncPerFrame <= TARGETS.syncPerFrame)}, calls ${mark(run.callsPerFrame <= TARGETS.callsPerFrame)}, ` +
    `targets ${mark(run.targetMiBAt1080x2400 <= TARGETS.targetMiB)}, start-up task ${mark(Math.max(r.cold.longestStartTaskMs, r.cached.longestStartTaskMs) <= TARGETS.startTaskMs)}, ` +
    `cached first frame ${mark(r.cached.firstGameFrameMs <= TARGETS.cachedFirstFrameMs)}`);
  console.log(`  busiest WebGL calls over the whole visit: ${r.busiestCalls.map(([n, c]) => `${n} ${c}`).join(", ")}`);
  if (r.errors.length) console.log(`  console errors: ${r.errors.join(" | ")}`);
}
console.log(`\nfigures: ${join(folder, "phone.json")}`);
