// What the browser tests share: the local server, headless Chromium (Debian's, drawing WebGL2
// with SwiftShader), a phone-shaped page, taps on the game's elements, the tilt sensor, and the
// test output folder for screenshots and figures.
import { spawn } from "node:child_process";
import { mkdirSync, writeFileSync, existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const testSite = join(repo, "build-web", "test-site");
export const output = join(repo, "build-web", "test-output");
mkdirSync(output, { recursive: true });

export const chromiumPath = process.env.ROLLWAY_CHROMIUM || "/usr/bin/chromium";
export const G = 9.80665;

if (!existsSync(join(testSite, "index.html")))
  throw new Error(`${testSite} is missing: build it with scripts/web --test`);

// rollway-server on loopback keeping its data in the folder `data` (its ticket key beside it, in
// `data`.key), allowing the page origins `origins`; `port` 0 takes a free one. Resolves with its
// address, its port and a stop that resolves once it has exited.
export async function startLeaderboard(data, origins, port = 0) {
  const key = `${data}.key`;
  writeFileSync(key, "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
  const binary = join(repo, "build", "release", "server", "rollway-server");
  const child = spawn(binary, ["--data", data, "--port", String(port), "--log", "error",
    "--set", `server.ticketKeyFile=${key}`, "--set", `server.corsOrigins=${origins}`], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const m = /listening on (\S+):(\d+)/.exec(text);
      if (m) resolve(`http://${m[1]}:${m[2]}`);
    });
    child.on("exit", (code) => reject(new Error(`rollway-server exited with ${code}`)));
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  return { url, port: Number(new URL(url).port), stop: () => { child.kill("SIGTERM"); return exited; } };
}

// The server of scripts/web-serve.py on a free port; `requests` collects what it sent.
export async function startServer(root = testSite) {
  const child = spawn("python3", [join(repo, "scripts", "web-serve.py"), "--port", "0", "--root", root], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const requests = [];
  let buffered = "";
  child.stderr.on("data", (chunk) => {
    buffered += chunk;
    let nl;
    while ((nl = buffered.indexOf("\n")) >= 0) {
      const line = buffered.slice(0, nl);
      buffered = buffered.slice(nl + 1);
      const m = /^web-serve: (\S+) (\S+) (\d+) (\d+)$/.exec(line);
      if (m) requests.push({ method: m[1], path: m[2], status: Number(m[3]), bytes: Number(m[4]) });
      else process.stderr.write(line + "\n");
    }
  });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve(m[1]);
    });
    child.on("exit", (code) => reject(new Error(`web-serve.py exited with ${code}`)));
  });
  return { url, requests, stop: () => child.kill("SIGTERM") };
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox", "--mute-audio"],
  });
}

// A phone held upright: small, touch, CSS pixels at 1:1 so SwiftShader keeps up.
export async function phone(browser, options = {}) {
  const context = await browser.newContext({
    viewport: { width: 360, height: 640 },
    deviceScaleFactor: 1,
    hasTouch: true,
    isMobile: true,
    ...options,
  });
  return context;
}

// Opens the page; every console error and uncaught exception is kept in `errors`.
export async function open(context, url, { initScript } = {}) {
  const page = await context.newPage();
  const errors = [];
  const logs = [];
  page.on("console", (m) => {
    logs.push(`${m.type()}: ${m.text()}`);
    if (m.type() === "error") errors.push(m.text());
  });
  page.on("pageerror", (e) => errors.push(`uncaught: ${e.message}`));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(url);
  return { page, errors, logs };
}

// The tilt sensor: a steady stream of readings, as a phone sends them, with gravity tipped
// `degrees` to the right (0 is upright). Readings follow the standard's sign: the reaction to
// gravity, up the screen when upright.
export const tiltSensorScript = `
  window.__tilt = { x: 0, y: ${G}, z: 0 };
  setInterval(() => {
    window.dispatchEvent(new DeviceMotionEvent("devicemotion", {
      accelerationIncludingGravity: window.__tilt, interval: 16 }));
  }, 30);
`;
export async function tilt(page, degrees) {
  const a = (degrees * Math.PI) / 180;
  await page.evaluate(([x, y]) => { window.__tilt = { x, y, z: 0 }; }, [-G * Math.sin(a), G * Math.cos(a)]);
}

export async function snapshot(page) {
  return page.evaluate(() => window.rollwayTest.snapshot());
}

// Waits until fn(snapshot) holds; fails with the last snapshot's gist when it does not in time.
export async function until(page, what, fn, timeout = 30000) {
  const start = Date.now();
  let last;
  for (;;) {
    last = await page.evaluate(() => window.rollwayTest ? window.rollwayTest.snapshot() : null);
    if (last && fn(last)) return last;
    if (Date.now() - start > timeout) {
      const gist = last ? JSON.stringify({ web: last.web, screens: last.game.screens, buttons: last.game.buttons }) : "no game";
      throw new Error(`timed out waiting for ${what}; last: ${gist}`);
    }
    await page.waitForTimeout(50);
  }
}

export async function waitForGame(page) {
  await page.waitForFunction(() => window.rollwayTest && performance.getEntriesByName("rollway-first-frame").length > 0,
    null, { timeout: 60000 });
}

// A finger on the centre of the shown element of that name.
export async function tap(page, name) {
  const at = await page.evaluate((n) => window.rollwayTest.element(n), name);
  if (!at) throw new Error(`no element "${name}" is shown`);
  await page.touchscreen.tap(at.x, at.y);
}

export async function shot(page, name) {
  const path = join(output, name);
  await page.screenshot({ path });
  return path;
}

// Figures the tests measure, gathered in build-web/test-output/figures.json and printed.
export function report(name, value) {
  const file = join(output, "figures.json");
  const all = existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : {};
  all[name] = value;
  writeFileSync(file, JSON.stringify(all, null, 2) + "\n");
  console.log(`figure: ${name} = ${JSON.stringify(value)}`);
}

export const shows = (s, screen) => s.game.screens[screen] === true;

// A new player's way to the menu: the intro's welcome, tilt chosen, LET'S ROLL.
export async function throughIntroWithTilt(page) {
  await waitForGame(page);
  await until(page, "the intro", (s) => shows(s, "Intro"));
  await tap(page, "NextButton");
  await until(page, "the steering choice", (s) => s.game.buttons.includes("TiltCard"));
  await tap(page, "TiltCard");
  await until(page, "tilt chosen", (s) => s.game.prefs.GyroEnabled === 1);
  await tap(page, "IntroFinished");
  await until(page, "the menu", (s) => shows(s, "MainMenu"));
}
