#include "platform/backend/web/WebSongs.h"

#include <emscripten/emscripten.h>

#include <utility>

#include "platform/Log.h"

namespace rw::websongs {
namespace {
Arrived g_arrived;
}  // namespace
}  // namespace rw::websongs

// 1 when the game took the song.
extern "C" EMSCRIPTEN_KEEPALIVE int rw_web_song_arrived(const char* name, const std::int16_t* pcm,
                                                        int count) {
    using namespace rw;
    if (!websongs::g_arrived || count < 0) return 0;
    std::string why;
    if (websongs::g_arrived(name, pcm, static_cast<std::size_t>(count), why)) return 1;
    log::Error("music: ", why);
    return 0;
}

// The cache is named by the version of the song code (the worker's WebAssembly's hash), so a
// build that changes the songs makes them again and one that does not finds them; versions no
// build asks for any more are dropped. Each song's arrival is noted in window.rollwaySongs
// (name, where it came from, when), which the browser tests and the benchmark read.
// clang-format off
EM_JS(void, rw_web_songs_start, (const char* list), {
    var names = UTF8ToString(list).split("\n");
    var info = Module["songs"] || {};
    var arrivals = window["rollwaySongs"] = [];
    var cacheName = info.version ? "songs-" + info.version : "";
    var store = cacheName && typeof caches !== "undefined" ? caches : null;
    var address = function(name) { return "songs/" + encodeURIComponent(name); };

    function deliver(name, samples, from) {
        var p = _malloc(Math.max(2, samples.length * 2));
        if (!p) return false;
        HEAP16.set(samples, p >> 1);
        var size = lengthBytesUTF8(name) + 1;
        var q = _malloc(size);
        stringToUTF8(name, q, size);
        var took = Module["_rw_web_song_arrived"](q, p, samples.length) !== 0;
        _free(q);
        _free(p);
        if (took) {
            arrivals.push({name: name, from: from, at: performance.now()});
            if (performance.mark) performance.mark("rollway-song-" + name);
        }
        return took;
    }
    function keep(name, samples) {
        if (!store) return;
        store.open(cacheName)
            .then(function(cache) {
                return cache.put(address(name), new Response(samples, {
                    headers: {"Content-Type": "application/octet-stream"}}));
            })
            .catch(function(e) { console.warn("the music is not kept for the next visit: " + e); });
    }
    function make(missing) {
        if (!missing.length) return;
        if (!info.worker || typeof Worker === "undefined") {
            console.error("music: this page has no song maker; the game plays without music");
            return;
        }
        var worker;
        try {
            // The page may start the worker itself (from the song maker it fetched once).
            worker = typeof info.worker === "function" ? info.worker() : new Worker(info.worker);
        } catch (e) {
            console.error("music: the song maker would not start (" + e.message + "); the game plays without music");
            return;
        }
        var left = missing.length;
        worker.onmessage = function(event) {
            var d = event.data;
            if (d.error) {
                console.error("music: " + d.name + ": " + d.error);
            } else {
                var samples = new Int16Array(d.pcm);
                if (deliver(d.name, samples, "worker")) keep(d.name, samples);
            }
            if (--left === 0) worker.terminate();
        };
        worker.onerror = function(e) {
            console.error("music: the song maker failed (" + e.message + "); the game plays without music");
            worker.terminate();
        };
        worker.postMessage({songs: missing});
    }

    if (!store) {
        make(names);
        return;
    }
    store.keys().then(function(keys) {
        keys.forEach(function(k) {
            if (k.indexOf("songs-") === 0 && k !== cacheName) store.delete(k);
        });
    }).catch(function() {});
    store.open(cacheName).then(function(cache) {
        return Promise.all(names.map(function(name) {
            return cache.match(address(name))
                .then(function(r) { return r ? r.arrayBuffer() : null; })
                .then(function(bytes) { return {name: name, bytes: bytes, cache: cache}; });
        }));
    }).then(function(found) {
        var missing = [];
        found.forEach(function(f) {
            // An odd number of bytes is no 16-bit song.
            if (f.bytes && f.bytes.byteLength % 2 === 0 &&
                deliver(f.name, new Int16Array(f.bytes), "cache"))
                return;
            if (f.bytes) f.cache.delete(address(f.name)).catch(function() {});
            missing.push(f.name);
        });
        make(missing);
    }, function() {
        make(names);
    });
});
// clang-format on

namespace rw::websongs {

void Start(const std::vector<std::string>& names, Arrived arrived) {
    g_arrived = std::move(arrived);
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += '\n';
        list += name;
    }
    rw_web_songs_start(list.c_str());
}

}  // namespace rw::websongs
