#include "app/web/TestHook.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "app/Host.h"
#include "app/Snapshot.h"
#include "app/web/WebSession.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/Json.h"
#include "platform/RefreshPacer.h"
#include "platform/Registry.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/QualityTier.h"
#include "platform/ui/UiSystem.h"

// Every allocation of the program counted, so a test can see whether a frame allocates.
namespace {
std::size_t g_allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::abort();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace rw {

namespace {

WebApp* g_app = nullptr;
std::string g_reply;
// Frames since the hook was installed; of them, those in which the engine's frame allocated; and
// what was allocated outside the engine's frames: by the page's loop, its input callbacks and
// its audio pulls.
long long g_frames = 0, g_allocatingFrames = 0;
std::size_t g_allocationsBefore = 0, g_loopAllocations = 0;

const char* MotionName(TiltSensorState s) {
    switch (s) {
        case TiltSensorState::Silent:
            return "silent";
        case TiltSensorState::Reporting:
            return "reporting";
        case TiltSensorState::Asking:
            return "asking";
        case TiltSensorState::Refused:
            return "refused";
    }
    return "?";
}

// What the hook allocates when the page asks between two frames is not the frames' doing.
struct HookAllocations {
    std::size_t start = g_allocations;
    ~HookAllocations() { g_allocationsBefore += g_allocations - start; }
};

}  // namespace

void TestHookEngineFrame(bool starting) {
    if (starting) {
        g_loopAllocations += g_allocations - g_allocationsBefore;
    } else {
        ++g_frames;
        if (g_allocations != g_allocationsBefore) ++g_allocatingFrames;
    }
    g_allocationsBefore = g_allocations;
}

void TestHookNotTheLoop(bool starting) {
    static std::size_t start = 0;
    if (starting)
        start = g_allocations;
    else
        g_allocationsBefore += g_allocations - start;
}

}  // namespace rw

extern "C" {

// {"game": the snapshot, "web": what the page side knows}.
EMSCRIPTEN_KEEPALIVE const char* rw_test_snapshot() {
    using namespace rw;
    if (!g_app) return "null";
    HookAllocations mine;
    std::string game = Snapshot(g_app->engine, g_app->registry);
    JsonWriter web;
    web.BeginObject();
    const GlRenderer* renderer = g_app->loop.renderer();
    web.Field("hdr", renderer && renderer->hdr());
    web.Field("quality", renderer ? QualityTierName(renderer->quality()) : "");
    int width = 0, height = 0;
    g_app->host.DrawableSize(width, height);
    web.Field("width", static_cast<std::int64_t>(width));
    web.Field("height", static_cast<std::int64_t>(height));
    web.Field("hidden", g_app->host.hidden());
    web.Field("motion", MotionName(g_app->host.tiltSensor()));
    web.Field("fellBack", g_app->session.fellBack());
    web.Field("screenOn", g_app->session.screenKeptOn());
    web.Field("audio", g_app->host.audioStarted());
    web.Field("framesRendered", static_cast<std::int64_t>(g_app->engine.audio().framesRendered()));
    web.Field("frames", static_cast<std::int64_t>(g_frames));
    web.Field("allocatingFrames", static_cast<std::int64_t>(g_allocatingFrames));
    web.Field("allocations", static_cast<std::int64_t>(g_allocations));
    web.Field("loopAllocations", static_cast<std::int64_t>(g_loopAllocations));
    // The display's measured rate and whether every refresh is drawn (1) or every other (2).
    const double interval = g_app->pacer.interval();
    web.Field("refreshHz", interval > 0 ? 1 / interval : 0.0);
    web.Field("drawEvery", static_cast<std::int64_t>(g_app->pacer.divisor()));
    Vec3 g = g_app->engine.input().acceleration();
    web.Key("acceleration").BeginArray();
    web.Value(g.x).Value(g.y).Value(g.z);
    web.EndArray();
    web.EndObject();
    g_reply = "{\"game\":" + game + ",\"web\":" + web.str() + "}";
    return g_reply.c_str();
}

// The centre of the shown element of that name in CSS pixels, as {"x":..,"y":..}, or null.
EMSCRIPTEN_KEEPALIVE const char* rw_test_element(const char* name) {
    using namespace rw;
    if (!g_app) return "null";
    Engine& engine = g_app->engine;
    HookAllocations mine;
    for (const LaidOutElement& e : engine.ui().Layout(engine.scene())) {
        if (e.object->name() != name) continue;
        Vec2 c = e.screen.center();
        JsonWriter json;
        json.BeginObject();
        json.Field("x", static_cast<double>(c.x));
        json.Field("y", static_cast<double>(c.y));
        json.Field("pixels", true);
        json.EndObject();
        g_reply = json.str();
        return g_reply.c_str();
    }
    return "null";
}

// Runs one of the game's operations ("Top.Dead") as its own controls would; the error, or "".
EMSCRIPTEN_KEEPALIVE const char* rw_test_call(const char* operation) {
    using namespace rw;
    if (!g_app) return "no game";
    HookAllocations mine;
    g_reply = g_app->registry.Call(g_app->engine.scene(), operation, "");
    return g_reply.c_str();
}

// The last finished run's replay file, in hex ("" before one).
EMSCRIPTEN_KEEPALIVE const char* rw_test_last_replay() {
    using namespace rw;
    if (!g_app) return "";
    HookAllocations mine;
    static const char kDigits[] = "0123456789abcdef";
    g_reply.clear();
    for (std::uint8_t b : g_app->lastReplay) {
        g_reply += kDigits[b >> 4];
        g_reply += kDigits[b & 15];
    }
    return g_reply.c_str();
}

// Draws at a quality tier ("high", "medium", "low"), for the browser benchmark's comparisons;
// the error, or "".
EMSCRIPTEN_KEEPALIVE const char* rw_test_quality(const char* name) {
    using namespace rw;
    if (!g_app) return "no game";
    const auto tier = ParseQualityTier(name);
    if (!tier) return "no such tier";
    if (!g_app->loop.ForceQuality(*tier)) return "no renderer yet";
    return "";
}

}  // extern "C"

// window.rollwayTest, for the browser tests: the snapshot, where to tap an element, an operation.
// clang-format off
EM_JS(void, rw_test_expose, (), {
    window["rollwayTest"] = {
        snapshot: function() { return JSON.parse(UTF8ToString(Module["_rw_test_snapshot"]())); },
        element: function(name) {
            var size = lengthBytesUTF8(name) + 1;
            var p = _malloc(size);
            stringToUTF8(name, p, size);
            var r = JSON.parse(UTF8ToString(Module["_rw_test_element"](p)));
            _free(p);
            if (!r) return null;
            // Drawable pixels to the page's CSS pixels.
            var canvas = document.getElementById("canvas");
            var k = canvas.clientWidth / canvas.width;
            var box = canvas.getBoundingClientRect();
            return {x: box.left + r.x * k, y: box.top + r.y * k};
        },
        lastReplay: function() { return UTF8ToString(Module["_rw_test_last_replay"]()); },
        quality: function(name) {
            var size = lengthBytesUTF8(name) + 1;
            var p = _malloc(size);
            stringToUTF8(name, p, size);
            var error = UTF8ToString(Module["_rw_test_quality"](p));
            _free(p);
            return error;
        },
        call: function(operation) {
            var size = lengthBytesUTF8(operation) + 1;
            var p = _malloc(size);
            stringToUTF8(operation, p, size);
            var error = UTF8ToString(Module["_rw_test_call"](p));
            _free(p);
            return error;
        }
    };
});
// clang-format on

namespace rw {

void InstallTestHook(WebApp& app) {
    g_app = &app;
    g_allocationsBefore = g_allocations;
    rw_test_expose();
}

}  // namespace rw
