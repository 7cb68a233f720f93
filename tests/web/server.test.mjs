// The local server of scripts/web-serve.py: this machine only, the site's files only, each with
// the type a browser needs and gzip where it helps.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { networkInterfaces } from "node:os";
import { gunzipSync } from "node:zlib";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { spawnSync } from "node:child_process";
import { repo, testSite, startServer } from "./harness.mjs";

let server, port;
before(async () => {
  server = await startServer();
  port = Number(new URL(server.url).port);
});
after(() => server?.stop());

// A raw request, so paths reach the server exactly as written.
function get(path, headers = {}, host = "127.0.0.1", method = "GET") {
  return new Promise((resolve, reject) => {
    const r = request({ host, port, path, method, headers }, (res) => {
      const parts = [];
      res.on("data", (c) => parts.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    r.on("error", reject);
    r.end();
  });
}

test("types and compression", async () => {
  const wasm = await get("/rollway.wasm", { "Accept-Encoding": "gzip" });
  assert.equal(wasm.status, 200);
  assert.equal(wasm.headers["content-type"], "application/wasm");
  assert.equal(wasm.headers["content-encoding"], "gzip");
  assert.deepEqual(gunzipSync(wasm.body), readFileSync(join(testSite, "rollway.wasm")));
  const plain = await get("/rollway.wasm");
  assert.equal(plain.headers["content-encoding"], undefined);
  assert.equal(plain.body.length, readFileSync(join(testSite, "rollway.wasm")).length);
  assert.match((await get("/")).headers["content-type"], /^text\/html/);
  assert.match((await get("/rollway.js")).headers["content-type"], /^text\/javascript/);
  assert.equal((await get("/manifest.webmanifest")).headers["content-type"], "application/manifest+json");
  const icon = await get("/icons/icon-192.png", { "Accept-Encoding": "gzip" });
  assert.equal(icon.headers["content-type"], "image/png");
  assert.equal(icon.headers["content-encoding"], undefined, "PNGs go as they are");
  const again = await get("/rollway.js", { "If-None-Match": (await get("/rollway.js")).headers.etag });
  assert.equal(again.status, 304);
});

test("nothing outside the site", async () => {
  for (const path of ["/../CMakeLists.txt", "/%2e%2e/%2e%2e/CMakeLists.txt", "/..%2f..%2fREADME.md",
                      "/icons/../../release/CMakeCache.txt", "//etc/passwd", "/%00index.html",
                      "/..\\..\\README.md", "/missing.js"]) {
    const r = await get(path);
    assert.equal(r.status, 404, path);
    assert.ok(!r.body.toString().includes("cmake"), path);
  }
  assert.equal((await get("/", {}, "127.0.0.1", "POST")).status, 405);
});

test("listens on 127.0.0.1 only", async () => {
  const others = Object.values(networkInterfaces()).flat()
    .filter((a) => a.family === "IPv4" && !a.internal).map((a) => a.address);
  for (const address of others)
    await assert.rejects(get("/", {}, address), { code: "ECONNREFUSED" }, address);
  await assert.rejects(get("/", {}, "::1"));
});

test("refuses a folder outside build-web/ and a bad port", () => {
  const outside = spawnSync("python3", [join(repo, "scripts", "web-serve.py"), "--root", repo, "--port", "0"], { encoding: "utf8" });
  assert.notEqual(outside.status, 0);
  assert.match(outside.stderr, /--root must be inside/);
  const port = spawnSync("python3", [join(repo, "scripts", "web-serve.py"), "--port", "70000"], { encoding: "utf8" });
  assert.notEqual(port.status, 0);
  assert.match(port.stderr, /is not a port/);
});
