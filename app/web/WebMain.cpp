// The game in a browser page: the engine, scenes and renderers as on the desktop, driven by the
// browser's animation frames, with the page's canvas, sound and saved state.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "app/web/TestHook.h"
#include "app/web/WebSession.h"
#include "content/Configuration.h"
#include "content/Meshes.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/backend/web/LocalStorageStore.h"
#include "platform/backend/web/WebAudio.h"
#include "platform/backend/web/WebCanvas.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/services/GameServices.h"
#include "platform/services/RewardedVideo.h"

// The page's console: errors as errors (the browser tests fail on them), the rest as lines.
// clang-format off
EM_JS(void, rw_web_log, (int error, const char* text), {
    var line = UTF8ToString(text);
    if (error) console.error(line); else console.log(line);
});
// clang-format on

// "?log=info" on the page's address shows the information lines too.
// clang-format off
EM_JS(int, rw_web_wants_info_log, (), {
    return new URLSearchParams(location.search).get("log") === "info" ? 1 : 0;
});
// clang-format on

// Tells the page that the game drew its first frame, so it takes its loading bar away.
// clang-format off
EM_JS(void, rw_web_first_frame, (), {
    if (typeof performance !== "undefined" && performance.mark)
        performance.mark("rollway-first-frame");
    if (Module["firstFrame"]) Module["firstFrame"]();
});
// clang-format on

// clang-format off
EM_JS(void, rw_web_fail, (const char* text), {
    if (Module["fail"]) Module["fail"](UTF8ToString(text));
});
// clang-format on

namespace rw {

namespace {

// A frame after the page was hidden (or a stall) is not a stretch of game time.
constexpr double kLongestFrame = 0.25;

struct WebGame {
    LocalStorageStore store;
    Engine engine{store,
                  static_cast<std::uint64_t>(WebCanvas::Now() * 1e6) ^ 0x9E3779B97F4A7C15ull};
    Registry& registry = Registry::Global();
    WebCanvas canvas;
    WebAudio audio{engine.audio()};
    WebSession session{engine, registry, canvas, audio};
    MeshLibrary meshes;
    GlRenderer renderer{meshes};
    UiRenderer interfaceRenderer;
    std::unique_ptr<WebApp> app;
    double last = 0;
    bool restartClock = true;
    bool drewFirst = false;

    bool Start(std::string& error);
    void Frame();
};

bool WebGame::Start(std::string& error) {
    if (!canvas.Open("#canvas", engine.input(), error)) return false;
    BuildMeshes(meshes);
    if (!renderer.Init(GlFlavor::Es, error)) return false;
    if (!interfaceRenderer.Init(GlFlavor::Es, error)) return false;
    renderer.Resize(canvas.width(), canvas.height());

    RegisterGameClasses(registry);
    SetDefaultConfiguration(engine.config());
    // The rewarded videos are the house clip, as on the desktop; the game services play offline
    // (the page has no local leaderboard).
    {
        Config& config = engine.config();
        std::string why;
        engine.SetAds(MakeRewardedVideoService(config.Get(config_keys::kAdsProvider), config, why));
        if (!engine.ads()) log::Error("rewarded videos: ", why);
        engine.SetGameServices(MakeGameServicesClient("offline", config, "", why));
    }
    engine.openUrl = [](const std::string& url) { return WebCanvas::OpenUrl(url); };
    engine.interpolation().SetEnabled(true);

    canvas.onGesture = [this] { session.OnGesture(); };
    canvas.onVisibility = [this](bool hidden) {
        session.OnVisibility(hidden);
        restartClock = true;
    };

    engine.render = [this](float) {
        renderer.Resize(canvas.width(), canvas.height());
        renderer.Prepare(engine);
        renderer.Render();
    };
    engine.renderInterface = [this] {
        engine.ui().SetScreenSize(canvas.width(), canvas.height());
        interfaceRenderer.Draw(engine.ui().BuildDrawList(engine.scene()));
    };
    // The browser shows the frame when the animation-frame callback returns.
    engine.present = [this] {
        if (drewFirst) return;
        drewFirst = true;
        rw_web_first_frame();
    };

    // The songs are synthesised here, before the first frame: the page's loading bar covers it.
    const double start = WebCanvas::Now();
    RegisterScenes(engine);
    const double sounds = WebCanvas::Now();
    engine.LoadSceneNow(kSplashScene);
    log::Info("web: sounds and materials made in ", static_cast<int>((sounds - start) * 1000),
              " ms, the splash scene built in ",
              static_cast<int>((WebCanvas::Now() - sounds) * 1000), " ms");
    app = std::make_unique<WebApp>(WebApp{engine, registry, canvas, session, renderer, audio});
    InstallTestHook(*app);
    return true;
}

void WebGame::Frame() {
    const double now = WebCanvas::Now();
    double dt = now - last;
    last = now;
    if (restartClock || dt <= 0 || dt > kLongestFrame) dt = 1.0 / 60;
    restartClock = false;
    canvas.Poll();
    session.BeforeFrame();
    // Frames come as the display refreshes (60, 90, 120 Hz): the fixed steps keep the game's
    // pace and the renderer interpolates between them.
    TestHookEngineFrame(true);
    engine.Frame(dt);
    TestHookEngineFrame(false);
}

}  // namespace

}  // namespace rw

int main() {
    using namespace rw;
    log::RemoveSink(0);
    log::AddSink([](log::Level level, std::string_view message) {
        std::string line(message);
        rw_web_log(level == log::Level::Error ? 1 : 0, line.c_str());
    });
    if (rw_web_wants_info_log()) log::SetLevel(log::Level::Info);

    // Lives as long as the page: the main loop below never returns to main.
    static WebGame game;
    std::string error;
    if (!game.Start(error)) {
        log::Error("rollway: ", error);
        rw_web_fail(error.c_str());
        return 1;
    }
    emscripten_set_main_loop_arg([](void* g) { static_cast<WebGame*>(g)->Frame(); }, &game, 0, 1);
    return 0;
}
