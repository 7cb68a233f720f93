#include "app/Game.h"

#include <chrono>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <iostream>
#include <memory>
#include <random>

#include "app/Autopilot.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/Script.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/services/GameServices.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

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
    if (o.dev) config.Set(config_keys::kDevMenu, "true");
    return true;
}

// The folder of the saved state, or empty when nothing is saved.
std::string DataFolder(const Options& o) {
    if (o.noSave) return {};
    std::filesystem::path dir = o.dataDir ? std::filesystem::path(*o.dataDir) : DefaultDataDir();
    return dir.string();
}

// The outside services the configuration names. A provider named on the command line that does
// not exist is the player's mistake (false); one from the configuration is logged and left out.
bool StartServices(Engine& engine, const Options& o, std::string& error) {
    Config& config = engine.config();
    std::string why;
    auto ads = MakeRewardedVideoService(config.Get(config_keys::kAdsProvider), config, why);
    if (!ads) {
        if (!o.ads.empty()) {
            error = "--ads: " + why;
            return false;
        }
        log::Error("rewarded videos: ", why);
    }
    engine.SetAds(std::move(ads));
    auto client = MakeGameServicesClient(config.Get(config_keys::kServicesProvider), config,
                                         DataFolder(o), why);
    if (!client) {
        if (!o.services.empty()) {
            error = "--services: " + why;
            return false;
        }
        log::Error("game services: ", why);
    }
    engine.SetGameServices(std::move(client));
    return true;
}

// Null, with why and what to do in `error`, when another running game holds the data folder.
std::unique_ptr<KeyValueStore> OpenStore(const Options& o, std::string& error) {
    if (o.noSave) return std::make_unique<MemoryStore>();
    std::filesystem::path dir = o.dataDir ? std::filesystem::path(*o.dataDir) : DefaultDataDir();
    if (dir.empty()) {
        log::Error(
            "no data folder (set XDG_DATA_HOME or HOME, or pass --data-dir); nothing will be "
            "saved");
        return std::make_unique<MemoryStore>();
    }
    GameStore opened = OpenGameStore(dir);
    error = std::move(opened.refusal);
    return std::move(opened.store);
}

// Bytes the program holds on the heap now (0 where the C library cannot say).
std::size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// Plays one run with the autopilot and reports how it ended.
int RunAutopilot(Engine& engine, const Options& options, std::ostream& out) {
    Scene& scene = engine.scene();
    // The autopilot steers with the on-screen slider, as a player may choose to.
    engine.prefs().SetInt(prefkeys::kGyroEnabled, 0);
    auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true);
    auto* top = scene.FindObjectOfType<Top>(true);
    if (!handler || !top) {
        out << "autopilot: this scene has no run to play\n";
        return 1;
    }
    handler->StartGameButton();
    Autopilot pilot(engine);
    std::int64_t frame = 0;
    bool died = false;
    std::size_t heapAfterAMinute = 0, objectsAfterAMinute = 0;
    constexpr std::int64_t kMinute = 3600;
    for (; options.frames == 0 || frame < options.frames; ++frame) {
        if (frame == kMinute) {
            heapAfterAMinute = HeapInUse();
            objectsAfterAMinute = scene.objectCount();
        }
        if (options.invulnerable) top->invulnerable = true;
        pilot.BeforeFrame();
        engine.Frame(kHeadlessFrame);
        if (top->isDead) {
            died = true;
            break;
        }
    }
    auto* score = scene.FindObjectOfType<Score>(true);
    out << "autopilot: score " << (score ? score->realScore : 0) << " after " << frame
        << " frames, piece " << top->trackNo << ", " << pilot.jumps() << " jumps, "
        << (died ? "died" : "frame limit") << "\n";
    if (heapAfterAMinute)
        out << "autopilot: heap in use " << heapAfterAMinute / 1024 << " KiB after a minute, "
            << HeapInUse() / 1024 << " KiB at the end; scene objects " << objectsAfterAMinute
            << " after a minute, " << scene.objectCount() << " at the end\n";
    return 0;
}

}  // namespace

namespace {
std::chrono::steady_clock::time_point g_launch = std::chrono::steady_clock::now();
}  // namespace

double SecondsSinceLaunch() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_launch).count();
}

int RunGame(const std::vector<std::string>& args, RunStreams io) {
    g_launch = std::chrono::steady_clock::now();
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
        for (int number = 1; std::getline(*in, text); ++number) {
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
    std::unique_ptr<KeyValueStore> store = OpenStore(options, error);
    if (!store) {
        io.err << "rollway: " << error << "\n";
        return 2;
    }
    std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    Engine engine(*store, seed);
    engine.config() = config;
    if (!StartServices(engine, options, error)) {
        io.err << "rollway: " << error << "\n";
        return 2;
    }
    // A scripted or piloted run starts in the game; a player starts at the splash screen.
    if (options.scene < 0)
        options.scene =
            options.headless || options.script || options.autopilot ? kGameScene : kSplashScene;
    // The window opens while the sound is being made; the scenes (which need it) come after.
    if (!options.headless) return RunDesktop(engine, registry, options, std::move(lines), io);
    RegisterScenes(engine);
    if (!engine.HasScene(options.scene)) {
        io.err << "rollway: no scene number " << options.scene << "\n";
        return 2;
    }
    engine.LoadSceneNow(options.scene);
    if (options.autopilot) return RunAutopilot(engine, options, io.out);

    ScriptRunner runner(engine, registry, io.out);
    auto run = [&](int number, const Command& command) {
        auto result = runner.Execute(command, error);
        if (result == ScriptRunner::Result::Failed)
            io.err << "rollway: script line " << number << ": " << error << "\n";
        return result;
    };

    if (!interactive) {
        for (const ScriptLine& line : lines) {
            auto result = run(line.number, line.command);
            if (result == ScriptRunner::Result::Failed) return 1;
            if (result == ScriptRunner::Result::Quit) break;
        }
        return 0;
    }
    std::string text;
    for (int number = 1; std::getline(*in, text); ++number) {
        auto command = ParseCommand(text, registry, error);
        if (!command) {
            io.err << "rollway: line " << number << ": " << error << "\n";
            continue;
        }
        if (run(number, *command) == ScriptRunner::Result::Quit) break;
    }
    return 0;
}

}  // namespace rw
