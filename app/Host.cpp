#include "app/Host.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/Autopilot.h"
#include "app/Snapshot.h"
#include "content/Configuration.h"
#include "content/Meshes.h"
#include "content/Scenes.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/services/GameServices.h"
#include "platform/services/RewardedVideo.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

namespace rw {

namespace {

// Bytes the program holds on the heap now (0 where the C library cannot say).
std::size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// An autopilot run measures its heap after this many frames (a minute of play).
constexpr std::int64_t kMinute = 3600;

}  // namespace

// Frame times of a run, for --stats; the autopilot's minute mark.
struct HostLoop::Stats {
    std::vector<double> total, work;
    std::vector<int> drawCalls;
    double renderGl = 0, swap = 0;
    double firstFrame = 0;  // seconds from launch to the first frame on screen
    std::size_t heapAfterAMinute = 0, objectsAfterAMinute = 0;

    void Report(std::ostream& out) const {
        if (total.empty()) return;
        std::vector<int> calls = drawCalls;
        std::sort(calls.begin(), calls.end());
        out << "first frame on screen " << firstFrame * 1000 << " ms after launch\n";
        out << "frames: " << total.size() << ", frame time median " << Median(total) * 1000
            << " ms, worst " << *std::max_element(total.begin(), total.end()) * 1000
            << " ms; game work (update + draw "
            << "submission) median " << Median(work) * 1000 << " ms, worst "
            << *std::max_element(work.begin(), work.end()) * 1000 << " ms; draw calls median "
            << (calls.empty() ? 0 : calls[calls.size() / 2]) << ", most "
            << (calls.empty() ? 0 : calls.back()) << "\n";
    }
};

bool StartServices(Engine& engine, const LoopOptions& o, std::string& error) {
    Config& config = engine.config();
    if (!o.ads.empty()) config.Set(config_keys::kAdsProvider, o.ads);
    if (!o.services.empty()) config.Set(config_keys::kServicesProvider, o.services);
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
                                         o.dataFolder, why);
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

HostLoop::HostLoop(Host& host, Engine& engine, const Registry& registry, RunStreams io)
    : host_(host),
      engine_(engine),
      registry_(registry),
      io_(io),
      stats_(std::make_unique<Stats>()) {
    engine_.SetHost(&host_);
    host_.SetListener(this);
}

HostLoop::~HostLoop() {
    // The device's thread stops pulling from the engine's mixer before either can go.
    host_.CloseAudio();
    host_.SetListener(nullptr);
    engine_.SetHost(nullptr);
    // The renderers' GL objects go while the host's context is still there.
    if (interface_) interface_->Shutdown();
    if (renderer_) renderer_->Shutdown();
}

bool HostLoop::Start(const LoopOptions& options, std::string& error) {
    options_ = options;
    if (host_.graphics() != Graphics::None) {
        const GlFlavor flavor =
            host_.graphics() == Graphics::Gl33 ? GlFlavor::Desktop : GlFlavor::Es;
        meshes_ = std::make_unique<MeshLibrary>();
        BuildMeshes(*meshes_);
        renderer_ = std::make_unique<GlRenderer>(*meshes_);
        if (!renderer_->Init(flavor, error)) {
            renderer_.reset();
            exitCode_ = 1;
            return false;
        }
        interface_ = std::make_unique<UiRenderer>();
        if (!interface_->Init(flavor, error)) {
            interface_.reset();
            exitCode_ = 1;
            return false;
        }
        // What is drawn moves smoothly between the fixed steps; without a film the poses stay
        // the simulation's own.
        if (!options_.drawShotOnly) engine_.interpolation().SetEnabled(true);
    }
    std::string why;
    if (!host_.OpenAudio(engine_.audio(), why)) log::Error(why);
    RegisterScenes(engine_);
    if (!engine_.HasScene(options_.scene)) {
        error = "no scene number " + std::to_string(options_.scene);
        exitCode_ = 2;
        return false;
    }
    engine_.LoadSceneNow(options_.scene);
    if (options_.autopilot && !StartAutopilot(error)) {
        exitCode_ = 1;
        return false;
    }
    runner_ = std::make_unique<ScriptRunner>(engine_, registry_, io_.out);
    if (options_.screenshot) {
        shotFrame_ = options_.frames - 1;
        if (!options_.frames) {
            for (const ScriptLine& line : script_)
                if (const auto* f = std::get_if<cmd::Frames>(&line.command)) shotFrame_ += f->count;
        }
        if (shotFrame_ < 0 || !renderer_) {
            error = renderer_ ? "--screenshot: the run has no frame to show"
                              : "--screenshot: nothing is drawn here";
            exitCode_ = 2;
            return false;
        }
    }
    return true;
}

bool HostLoop::StartAutopilot(std::string& error) {
    Scene& scene = engine_.scene();
    // The autopilot steers with the on-screen slider, as a player may choose to.
    engine_.prefs().SetInt(prefkeys::kGyroEnabled, 0);
    auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true);
    top_ = scene.FindObjectOfType<Top>(true);
    if (!handler || !top_) {
        error = "autopilot: this scene has no run to play";
        return false;
    }
    handler->StartGameButton();
    pilot_ = std::make_unique<Autopilot>(engine_);
    return true;
}

bool HostLoop::NextCommand(Command& command, int& number) {
    if (next_ < script_.size()) {
        number = script_[next_].number;
        command = script_[next_++].command;
        return true;
    }
    if (!interactive_) return false;
    std::string text, error;
    while (std::getline(*interactive_, text)) {
        number = ++interactiveLine_;
        auto parsed = ParseCommand(text, registry_, error);
        if (!parsed) {
            io_.err << "rollway: line " << number << ": " << error << "\n";
            continue;
        }
        if (std::holds_alternative<cmd::Nothing>(*parsed)) continue;
        command = std::move(*parsed);
        return true;
    }
    return false;
}

bool HostLoop::RunCommands() {
    Command command;
    int number = 0;
    std::string error;
    while (waitFrames_ == 0) {
        // Out of commands, a headless run is over; unless the autopilot plays it.
        if (!NextCommand(command, number)) return pilot_ || !options_.endWithCommands;
        // "frames N" lets N frames of the loop play before the next command.
        if (const auto* f = std::get_if<cmd::Frames>(&command)) {
            waitFrames_ = f->count;
            continue;
        }
        auto result = runner_->Execute(command, error);
        if (result == ScriptRunner::Result::Failed) {
            io_.err << "rollway: script line " << number << ": " << error << "\n";
            // Typed commands only report; a script stops at its first failure.
            if (interactive_) continue;
            exitCode_ = 1;
            return false;
        }
        if (result == ScriptRunner::Result::Quit) return false;
    }
    return true;
}

bool HostLoop::Frame() {
    if (finished_ || (options_.frames != 0 && frame_ >= options_.frames)) return false;
    // The scene may ask for its own pace.
    const int asked = engine_.display().targetFrameRate;
    fps_ = asked > 0 ? asked : 60;
    // The commands come first: once they are over, no frame more is paced or run.
    if (!RunCommands()) return false;
    if (waitFrames_ > 0) --waitFrames_;
    double dt = host_.NextFrame(fps_);
    if (frame_ == 0) dt = 1.0 / fps_;
    if (!host_.Poll(engine_.input(), dt)) return false;
    if (client_) client_->BeforeFrame();
    if (pilot_) {
        if (frame_ == kMinute) {
            stats_->heapAfterAMinute = HeapInUse();
            stats_->objectsAfterAMinute = engine_.scene().objectCount();
        }
        if (options_.invulnerable) top_->invulnerable = true;
        pilot_->BeforeFrame();
    }

    if (client_) client_->AroundEngineFrame(true);
    const double start = options_.stats ? host_.Now() : 0;
    engine_.Frame(dt, this);
    if (options_.stats) {
        const double took = host_.Now() - start;
        stats_->total.push_back(took);
        stats_->work.push_back(took - stats_->renderGl - stats_->swap);
    }
    if (client_) client_->AroundEngineFrame(false);
    if (pilot_ && options_.endWithCommands && top_->isDead) {
        // The report counts the frames before the one the ball died in.
        died_ = true;
        return false;
    }
    ++frame_;

    if (options_.snapshotAsked && options_.snapshotAsked->exchange(false))
        io_.out << Snapshot(engine_, registry_) << std::endl;
    if (engine_.quitRequested() && host_.Quit()) return false;
    return true;
}

int HostLoop::Run() {
    while (Frame()) {
    }
    Finish();
    return exitCode_;
}

void HostLoop::Finish() {
    if (finished_) return;
    finished_ = true;
    if (pilot_ && options_.endWithCommands) {
        auto* score = engine_.scene().FindObjectOfType<Score>(true);
        io_.out << "autopilot: score " << (score ? score->realScore : 0) << " after " << frame_
                << " frames, piece " << top_->trackNo << ", " << pilot_->jumps() << " jumps, "
                << (died_ ? "died" : "frame limit") << "\n";
        if (stats_->heapAfterAMinute)
            io_.out << "autopilot: heap in use " << stats_->heapAfterAMinute / 1024
                    << " KiB after a minute, " << HeapInUse() / 1024
                    << " KiB at the end; scene objects " << stats_->objectsAfterAMinute
                    << " after a minute, " << engine_.scene().objectCount() << " at the end\n";
    }
    if (options_.stats) stats_->Report(io_.out);
    if (options_.screenshot && frame_ <= shotFrame_)
        log::Error("no screenshot: the run ended before frame ", shotFrame_ + 1);
}

void HostLoop::Render(float) {
    if (!renderer_ || !Drawn()) return;
    int w = 0, h = 0;
    host_.DrawableSize(w, h);
    if (w != width_ || h != height_) {
        renderer_->Resize(w, h);
        width_ = w;
        height_ = h;
    }
    renderer_->Prepare(engine_);
    const double start = options_.stats ? host_.Now() : 0;
    renderer_->Render();
    if (options_.stats) stats_->renderGl = host_.Now() - start;
}

void HostLoop::RenderInterface() {
    if (!interface_ || !Drawn()) return;
    engine_.ui().SetScreenSize(width_, height_);
    const double start = options_.stats ? host_.Now() : 0;
    interface_->Draw(engine_.ui().BuildDrawList(engine_.scene()));
    if (options_.stats) {
        stats_->renderGl += host_.Now() - start;
        stats_->drawCalls.push_back(renderer_->stats().drawCalls + interface_->stats().drawCalls);
    }
    if (options_.screenshot && frame_ == shotFrame_) {
        shot_ = WritePng(*options_.screenshot, renderer_->ReadPixels());
        if (!shot_) log::Error("cannot write the screenshot to ", *options_.screenshot);
    }
}

void HostLoop::Present() {
    const double start = options_.stats ? host_.Now() : 0;
    host_.Present();
    if (options_.stats) stats_->swap = host_.Now() - start;
    if (stats_->firstFrame == 0 && renderer_)
        stats_->firstFrame =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - options_.launched)
                .count();
}

void HostLoop::OnVisibility(bool hidden) {
    if (client_) client_->OnVisibility(hidden);
}

void HostLoop::OnGesture() {
    if (client_) client_->OnGesture();
}

}  // namespace rw
