// The game in a browser page: the one host loop on the page's platform, driven by the browser's
// animation frames, with the page's own rules (the sound, the motion sensor, a hidden page).
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Host.h"
#include "app/RunSubmission.h"
#include "app/web/TestHook.h"
#include "app/web/WebSession.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "content/Synth.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/RefreshPacer.h"
#include "platform/Registry.h"
#include "platform/backend/web/LocalStorageStore.h"
#include "platform/backend/web/WebHost.h"
#include "platform/backend/web/WebPage.h"
#include "platform/backend/web/WebSongs.h"
#include "platform/store/KeyValueStore.h"
#include "platform/store/MemoryStore.h"
#include "replay/ReplayFile.h"

// The page's console: errors as errors (the browser tests fail on them), the rest as lines.
// clang-format off
EM_JS(void, rw_web_log, (int error, const char* text), {
    var line = UTF8ToString(text);
    if (error)
        console.error(line);
    else
        console.log(line);
});
// clang-format on

// "?log=info" on the page's address shows the information lines too.
// clang-format off
EM_JS(int, rw_web_wants_info_log, (),
      { return new URLSearchParams(location.search).get("log") === "info" ? 1 : 0; });
// clang-format on

// The leaderboard server the site was deployed with: <meta name="rollway-server" content="URL">
// in the page (never the page's address, which anyone's link could set). Null when none.
// clang-format off
EM_JS(char*, rw_web_server_url, (), {
    var meta = document.querySelector('meta[name="rollway-server"]');
    var url = meta ? meta.getAttribute("content") || "" : "";
    if (!url) return 0;
    var bytes = lengthBytesUTF8(url) + 1;
    var out = _malloc(bytes);
    stringToUTF8(url, out, bytes);
    return out;
});
// clang-format on

// clang-format off
EM_JS(void, rw_web_fail, (const char* text), {
    if (Module["fail"]) Module["fail"](UTF8ToString(text));
});
// clang-format on

namespace rw {

namespace {

// The songs come from the page's cache or its worker, after the first frame, between frames.
void StartPageSongs() {
    std::vector<std::string> names;
    for (int i = 0; i < SongCount(); ++i) names.emplace_back(SongName(i));
    websongs::Start(
        names, [](const char* name, const std::int16_t* pcm, std::size_t count, std::string& why) {
            TestHookNotTheLoop(true);
            const bool took = TakeMadeSong(name, std::vector<std::int16_t>(pcm, pcm + count), why);
            TestHookNotTheLoop(false);
            return took;
        });
}

std::unique_ptr<KeyValueStore> OpenReplayStore(KeyValueStore& saved) {
    const auto* page = dynamic_cast<LocalStorageStore*>(&saved);
    if (page && page->persistent()) return std::make_unique<LocalStorageStore>("rollway-replays.");
    return std::make_unique<MemoryStore>();
}

// The page's game: the contract's browser side, and the page's own rules on top of the loop.
struct WebGame : LoopClient {
    WebHost host;
    // The page's storage is the page's own: no other game can hold it.
    std::string storeRefusal;
    std::unique_ptr<KeyValueStore> store = host.OpenStore("", storeRefusal);
    // The kept replays, apart from the saved values (a prefix the saved state's does not cover),
    // so neither a reset of the settings nor their listing meets them; where the browser keeps
    // nothing they last for the visit, and its one word about storage has been said already.
    std::unique_ptr<KeyValueStore> replayStore = OpenReplayStore(*store);
    Engine engine{*store, static_cast<std::uint64_t>(host.Now() * 1e6) ^ 0x9E3779B97F4A7C15ull};
    Registry& registry = Registry::Global();
    HostLoop loop{host, engine};
    RefreshPacer pacer;
    std::unique_ptr<WebSession> session;
    std::unique_ptr<WebApp> app;
    // The replay of the last finished run (the browser tests verify it with the desktop build).
    std::vector<std::uint8_t> lastReplay;

    // The start in tasks of the page, each short enough to leave the page answering: the context
    // and the services, then (after the sound effects, see main) the renderers and the first
    // scene.
    bool Open(std::string& error);
    bool Start(std::string& error);
    // At each of the display's refreshes: a frame, when the pacer draws this one.
    void Refresh() {
        if (!pacer.Refresh(host.Now())) return;
        const double start = host.Now();
        loop.Frame();
        pacer.Worked(host.Now() - start);
    }

    void BeforeFrame() override { session->BeforeFrame(); }
    void AroundEngineFrame(bool starting) override { TestHookEngineFrame(starting); }
    void OnGesture() override {
        if (session) session->OnGesture();
    }
    void OnVisibility(bool hidden) override {
        if (session) session->OnVisibility(hidden);
    }
};

bool WebGame::Open(std::string& error) {
    if (!host.Open("#canvas", engine.input(), error)) return false;
    RegisterGameClasses(registry);
    SetDefaultConfiguration(engine.config());
    // The rewarded videos are the house clip, as on the desktop; the game services are the
    // site's leaderboard server, or offline without one (the page has no local leaderboard).
    if (char* url = rw_web_server_url()) {
        engine.config().Set(config_keys::kServicesUrl, url);
        std::free(url);
        engine.config().Set(config_keys::kServicesProvider, "online");
    } else {
        engine.config().Set(config_keys::kServicesProvider, "offline");
    }
    LoopOptions options;
    return StartServices(engine, options, error);
}

bool WebGame::Start(std::string& error) {
    LoopOptions options;
    options.scene = kSplashScene;
    options.replayStore = replayStore.get();
    // The last run's replay is kept for the browser tests; with a leaderboard server, every
    // finished run also goes to it with its replay.
    options.onReplay = [this, submit = RunSubmitter(engine)](const replay::Journal& run) {
        lastReplay = replay::EncodeReplay(run);
        if (submit) submit(run);
    };
    // The sounds are made already (the ball's few short ones); the songs come after the first
    // frames.
    MakeSongsElsewhere(&StartPageSongs);
    const double start = host.Now();
    if (!loop.Start(options, error)) return false;
    log::Info("web: sounds and materials made in ", static_cast<int>((host.Now() - start) * 1000),
              " ms, with the renderers and the splash scene");
    WebPageCalls page;
    page.gestureAt = [this](Vec2& at) { return host.gestureAt(at); };
    page.notice = webpage::Notice;
    page.keepScreenOn = webpage::KeepScreenOn;
    page.vibrate = webpage::Vibrate;
    page.sideways = webpage::Sideways;
    session = std::make_unique<WebSession>(engine, registry, host, std::move(page));
    loop.SetClient(this);
    app =
        std::make_unique<WebApp>(WebApp{engine, registry, host, *session, loop, lastReplay, pacer});
    InstallTestHook(*app);
    return true;
}

void Fail(const std::string& error) {
    log::Error("rollway: ", error);
    rw_web_fail(error.c_str());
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

    // Lives as long as the page.
    static WebGame game;
    std::string error;
    if (!game.Open(error)) {
        Fail(error);
        return 1;
    }
    // main returns and the page's runtime stays: the rest of the start is two tasks of its own,
    // the sound effects (a phone takes a good tenth of a second over them), then the rest.
    emscripten_async_call(
        [](void* g) {
            PrepareClips();
            emscripten_async_call(
                [](void* g) {
                    auto& game = *static_cast<WebGame*>(g);
                    std::string error;
                    if (!game.Start(error)) {
                        Fail(error);
                        return;
                    }
                    // The browser calls at each of the display's refreshes (60, 90, 120 Hz); the
                    // pacer draws every one or every other one. The fixed steps keep the game's
                    // pace and the renderer interpolates between them.
                    emscripten_set_main_loop_arg(
                        [](void* g) { static_cast<WebGame*>(g)->Refresh(); }, g, 0, 0);
                },
                g, 0);
        },
        &game, 0);
    return 0;
}
