#include "platform/backend/web/WebPage.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, rw_web_notice, (const char* text), {
    if (Module["notice"]) Module["notice"](UTF8ToString(text));
});
// clang-format on

// The lock comes back in a promise, and the browser drops it by itself when the page is hidden:
// the wish is kept beside it, so a lock that arrives after the wish ended is let go at once.
// clang-format off
EM_JS(void, rw_web_keep_screen_on, (int on), {
    var w = Module["rollwayWake"] || (Module["rollwayWake"] = {want: false, lock: null, asking: false});
    w.want = !!on;
    if (!on) {
        var held = w.lock;
        w.lock = null;
        if (held) held.release().catch(function() {});
        return;
    }
    if (w.lock || w.asking || !navigator.wakeLock || document.hidden) return;
    w.asking = true;
    var done = function() { w.asking = false; };
    try {
        navigator.wakeLock.request("screen").then(function(lock) {
            done();
            if (!w.want) {
                lock.release().catch(function() {});
                return;
            }
            w.lock = lock;
            lock.addEventListener("release", function() { if (w.lock === lock) w.lock = null; });
        }, done);
    } catch (e) {
        done();
    }
});
// clang-format on

// clang-format off
EM_JS(void, rw_web_vibrate, (int ms), {
    try {
        if (typeof navigator.vibrate === "function") navigator.vibrate(ms);
    } catch (e) {
    }
});
// clang-format on

// clang-format off
EM_JS(int, rw_web_sideways, (), { return Module["sideways"] && Module["sideways"]() ? 1 : 0; });
// clang-format on

namespace rw::webpage {

void Notice(const char* text) {
    rw_web_notice(text);
}

void KeepScreenOn(bool on) {
    rw_web_keep_screen_on(on ? 1 : 0);
}

void Vibrate(int milliseconds) {
    rw_web_vibrate(milliseconds);
}

bool Sideways() {
    return rw_web_sideways() != 0;
}

}  // namespace rw::webpage
