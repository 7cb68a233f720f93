#include "app/Game.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/CommandLine.h"
#include "app/Host.h"
#include "app/ReplayWatch.h"
#include "app/RunDriver.h"
#include "app/RunSubmission.h"
#include "app/Script.h"
#include "app/Window.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "content/Synth.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/backend/headless/HeadlessHost.h"
#include "platform/store/OpenStore.h"
#include "replay/ReplayFile.h"
#include "replay/Verify.h"
#include "scoring/LeaderboardScreen.h"

namespace rw {

namespace {

// Where the configuration file is looked for when --config does not say.
std::filesystem::path DefaultConfigPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "rollway" / "rollway.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config" / "rollway" / "rollway.conf";
    return {};
}

// The shipped values, then the file's, then the command line's. False with a message when a file
// that was asked for cannot be used.
bool Configure(Config& config, const Options& o, std::string& error) {
    SetDefaultConfiguration(config);
    if (o.config) {
        if (!config.LoadFile(*o.config, error)) return false;
    } else {
        std::filesystem::path path = DefaultConfigPath();
        std::error_code ec;
        if (!path.empty() && std::filesystem::exists(path, ec)) {
            std::string why;
            // A broken file of the player's is reported and skipped; the game still starts.
            if (!config.LoadFile(path.string(), why)) log::Error("configuration: ", why);
        }
    }
    if (!o.ads.empty()) config.Set(config_keys::kAdsProvider, o.ads);
    if (!o.services.empty()) config.Set(config_keys::kServicesProvider, o.services);
    if (!o.server.empty()) config.Set(config_keys::kServicesUrl, o.server);
    if (o.dev) config.Set(config_keys::kDevMenu, "true");
    return true;
}

// The folder of the saved state, or empty when nothing is saved.
std::string DataFolder(const Options& o) {
    if (o.noSave) return {};
    std::filesystem::path dir = o.dataDir ? std::filesystem::path(*o.dataDir) : DefaultDataDir();
    return dir.string();
}

// The same, for the store: empty keeps it in memory, said once when nobody asked for that.
std::string StoreFolder(const Options& o) {
    std::string dir = DataFolder(o);
    if (dir.empty() && !o.noSave)
        log::Error(
            "no data folder (set XDG_DATA_HOME or HOME, or pass --data-dir); nothing will be "
            "saved");
    return dir;
}

// SIGUSR1 asks a windowed game for its snapshot (one JSON line on standard output), so a test
// that plays with real clicks can see where the game stands.
std::atomic<bool> snapshotAsked{false};
extern "C" void AskForSnapshot(int) {
    snapshotAsked = true;
}

void SnapshotOnSignal() {
    struct sigaction ask {};
    ask.sa_handler = AskForSnapshot;
    sigemptyset(&ask.sa_mask);
    sigaction(SIGUSR1, &ask, nullptr);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// One JSON line on standard output; 0 when the replay holds, 1 when it does not or is refused.
int VerifyFile(const std::string& path, RunStreams io) {
    replay::VerifyResult result;
    if (auto bytes = ReadWholeFile(path)) {
        result = replay::VerifyReplay(*bytes, {RegisterScenes, kGameScene, true});
    } else {
        result.reason = "cannot read \"" + path + "\"";
    }
    io.out << replay::ToJson(result) << std::endl;
    return result.verdict == replay::VerifyResult::Verdict::Valid ? 0 : 1;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string partial = path + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

}  // namespace

int RunGame(const std::vector<std::string>& args, RunStreams io) {
    const auto launched = std::chrono::steady_clock::now();
    Options options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        io.err << "rollway: " << error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        io.out << kUsage;
        return 0;
    }
    log::SetLevel(options.logLevel);
    if (options.verify) return VerifyFile(*options.verify, io);

    Registry& registry = Registry::Global();
    RegisterGameClasses(registry);

    std::ifstream file;
    std::istream* in = &io.in;
    std::string scriptName = options.script.value_or("-");
    // Without a script the windowed game just plays; headless, it reads commands from stdin.
    if (!options.headless && !options.script) scriptName.clear();
    bool interactive = io.interactive && scriptName == "-" && options.headless;
    if (!scriptName.empty() && scriptName != "-") {
        file.open(scriptName);
        if (!file) {
            io.err << "rollway: cannot open script \"" << scriptName << "\"\n";
            return 2;
        }
        in = &file;
    }

    // A script is checked whole before anything runs, so a bad line changes nothing.
    std::vector<ScriptLine> lines;
    if (!interactive && !options.autopilot && !scriptName.empty()) {
        std::string text;
        for (int number = 1;; ++number) {
            const LineRead read = ReadScriptLine(*in, text);
            if (read == LineRead::End) break;
            if (read == LineRead::TooLong) {
                io.err << "rollway: script line " << number << ": longer than "
                       << kLongestScriptLine << " bytes\n";
                return 2;
            }
            auto command = ParseCommand(text, registry, error);
            if (!command) {
                io.err << "rollway: script line " << number << ": " << error << "\n";
                return 2;
            }
            if (!std::holds_alternative<cmd::Nothing>(*command))
                lines.push_back({number, std::move(*command)});
        }
    }

    Config config;
    if (!Configure(config, options, error)) {
        io.err << "rollway: " << error << "\n";
        return 2;
    }
    // The one choice of platform: a window, or none.
    std::unique_ptr<Host> host;
    if (options.headless) {
        auto headless = std::make_unique<HeadlessHost>();
        if (options.fps) headless->SetFrameStep(1.0 / options.fps);
        // The picture is of the screen headless runs lay out on.
        if (options.screenshot && !headless->OpenOffscreen(1080, 1920, error)) {
            io.err << "rollway: " << error << "\n";
            return 1;
        }
        host = std::move(headless);
    } else {
        // A window's run has music; it is made once the first frame is on screen.
        PrepareClips();
        host = OpenWindow(options.windowWidth, options.windowHeight, error);
        if (!host) {
            io.err << "rollway: " << error << "\n";
            return 1;
        }
    }
    std::unique_ptr<KeyValueStore> store = host->OpenStore(StoreFolder(options), error);
    if (!store) {
        io.err << "rollway: " << error << "\n";
        return 2;
    }
    std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    Engine engine(*store, seed);
    engine.config() = config;

    LoopOptions loop;
    loop.ads = options.ads;
    loop.services = options.services;
    loop.dataFolder = DataFolder(options);
    if (!loop.dataFolder.empty())
        loop.replayFolder = (std::filesystem::path(loop.dataFolder) / "replays").string();
    if (!StartServices(engine, loop, error)) {
        io.err << "rollway: " << error << "\n";
        return 2;
    }
    // A scripted or piloted run starts in the game; a player starts at the splash screen.
    loop.scene = options.scene >= 0                                        ? options.scene
                 : options.headless || options.script || options.autopilot ? kGameScene
                                                                           : kSplashScene;
    loop.frames = options.frames;
    loop.autopilot = options.autopilot;
    loop.invulnerable = options.invulnerable;
    loop.endWithCommands = options.headless;
    loop.stats = options.stats;
    loop.launched = launched;
    loop.screenshot = options.screenshot;
    loop.drawShotOnly = options.headless;
    if (!options.headless) {
        SnapshotOnSignal();
        loop.snapshotAsked = &snapshotAsked;
    }

    // Each run's replay: the one asked for headless, and the kept ones in the data folder.
    bool recordFailed = false;
    // With a leaderboard server, every finished run goes to it with its replay.
    auto submit = RunSubmitter(engine);
    if (options.record) {
        loop.onReplay = [&, submit](const replay::Journal& journal) {
            if (!WriteWholeFile(*options.record, replay::EncodeReplay(journal))) {
                io.err << "rollway: cannot write the replay to \"" << *options.record << "\"\n";
                recordFailed = true;
            }
            if (submit) submit(journal);
        };
    } else {
        loop.onReplay = submit;
    }
    std::optional<replay::Journal> watched;
    if (options.replay) {
        auto bytes = ReadWholeFile(*options.replay);
        std::string why;
        watched.emplace();
        if (!bytes || !replay::DecodeReplay(*bytes, *watched, why)) {
            io.err << "rollway: " << *options.replay << ": "
                   << (bytes ? why : std::string("cannot read the file")) << "\n";
            return 2;
        }
        loop.watch = &*watched;
    }

    // WATCH plays a fetched replay in a window of its own; headless there is none to open.
    struct WatchHook {
        ~WatchHook() { LeaderboardScreen::playReplay = nullptr; }
    } watchHook;
    if (!options.headless)
        LeaderboardScreen::playReplay = WatchInAWindow("/proc/self/exe", DataFolder(options));

    RunDriver driver(engine, registry, io);
    driver.SetScript(std::move(lines));
    driver.SetStateTrace(options.stateTrace);
    if (interactive) driver.SetInteractive(in);
    HostLoop runner(*host, engine);
    runner.SetDriver(&driver);
    if (!runner.Start(loop, error)) {
        io.err << "rollway: " << error << "\n";
        return runner.exitCode();
    }
    int code = runner.Run();
    if (options.stats) ReportStats(runner.stats(), io.out);
    if (recordFailed && code == 0) code = 1;
    return code;
}

}  // namespace rw
