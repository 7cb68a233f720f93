// Keeps the build the page last installed, so the game starts without a network after the first
// visit. Each build has its own cache, named by its hash: a new build is fetched whole beside the
// old one, and the old one is dropped only once the new one is complete.
"use strict";
const BUILD = "__BUILD_HASH__";
const CACHE = "rollway-" + BUILD;
const FILES = __BUILD_FILES__;

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE)
      .then((cache) => Promise.all(FILES.map((f) => cache.match(f).then((hit) => {
        // The page puts in what it downloaded of this build; the rest is fetched past the HTTP
        // cache, so a new build never mixes with pieces of an old one.
        if (hit) return undefined;
        return fetch(new Request(f, {cache: "no-cache"})).then((response) => {
          if (!response.ok) throw new Error(`${f}: ${response.status}`);
          return cache.put(f, response);
        });
      }))))
      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(
        keys.filter((k) => k.startsWith("rollway-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) => {
    // Any address of the page (with a query, say) is the page this build installed.
    const key = request.mode === "navigate" ? "index.html" : request;
    return cache.match(key).then((hit) => hit || fetch(request)).then((r) => asWasm(request, r));
  }));
});

// A browser compiles WebAssembly as it streams in only when it comes as application/wasm; a host
// that labels it otherwise would have it downloaded whole first, so the worker labels it right.
function asWasm(request, response) {
  const wasm = new URL(request.url).pathname.endsWith(".wasm");
  if (!wasm || !response.ok || response.headers.get("Content-Type") === "application/wasm") return response;
  const headers = new Headers(response.headers);
  headers.set("Content-Type", "application/wasm");
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}
