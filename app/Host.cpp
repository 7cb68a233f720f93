#include "app/Host.h"

#include <fstream>
#include <iterator>

#include "app/QualityControl.h"
#include "content/Configuration.h"
#include "content/Meshes.h"
#include "content/Scenes.h"
#include "content/Synth.h"
#include "platform/Log.h"
#include "platform/render/Components.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/services/GameServices.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"
#include "replay/Player.h"
#include "replay/Recorder.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayShelf.h"
#include "scoring/LeaderboardScreen.h"
#include "scoring/OnlinePrefs.h"

namespace rw {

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
    // The online provider keeps its account and the runs not yet delivered in the saved state.
    if (auto* online = dynamic_cast<OnlineGameServices*>(client.get()))
        online->SetSavedState(MakeOnlinePrefs(engine.prefs()));
    engine.SetGameServices(std::move(client));
    return true;
}

HostLoop::HostLoop(Host& host, Engine& engine)
    : host_(host), engine_(engine), stats_(std::make_unique<LoopStats>()) {
    engine_.SetHost(&host_);
    host_.SetListener(this);
}

HostLoop::~HostLoop() {
    engine_.SetSceneLoadListener(nullptr);
    engine_.SetJournal(nullptr);
    // The device's thread stops pulling from the engine's mixer before either can go.
    host_.CloseAudio();
    host_.SetListener(nullptr);
    engine_.SetHost(nullptr);
    // The renderers' GL objects go while the host's context is still there.
    if (interface_) interface_->Shutdown();
    if (renderer_) renderer_->Shutdown();
}

bool HostLoop::MakeRenderer(std::string& error) {
    const GlFlavor flavor = host_.graphics() == Graphics::Gl33 ? GlFlavor::Desktop : GlFlavor::Es;
    MakeMeshes();
    renderer_ = std::make_unique<GlRenderer>(*meshes_);
    if (!renderer_->Init(flavor, error)) {
        renderer_.reset();
        return false;
    }
    int w = 0, h = 0;
    host_.DrawableSize(w, h);
    quality_ = std::make_unique<QualityControl>();
    renderer_->SetQuality(quality_->Start(engine_.prefs(), DeveloperTier(), renderer_->glName(), w,
                                          h, options_.drawShotOnly));
    return true;
}

void HostLoop::MakeMeshes() {
    if (meshes_) return;
    meshes_ = std::make_unique<MeshLibrary>();
    BuildMeshes(*meshes_);
}

bool HostLoop::Start(const LoopOptions& options, std::string& error) {
    options_ = options;
    if (host_.graphics() != Graphics::None) {
        const GlFlavor flavor =
            host_.graphics() == Graphics::Gl33 ? GlFlavor::Desktop : GlFlavor::Es;
        interface_ = std::make_unique<UiRenderer>();
        if (!interface_->Init(flavor, error)) {
            interface_.reset();
            exitCode_ = 1;
            return false;
        }
        // The first frame needs the interface's one program only: the splash is drawn by it
        // alone, and the 3D programs, targets and meshes are made once that frame is on screen.
        // A screenshot may be of the first frame, so it has everything from the start.
        if (options_.screenshot && !MakeRenderer(error)) {
            exitCode_ = 1;
            return false;
        }
        // What is drawn moves smoothly between the fixed steps; without a film the poses stay
        // the simulation's own.
        if (!options_.drawShotOnly) engine_.interpolation().SetEnabled(true);
    }
    // A window's audio device opens after its first frame (see Present).
    if (!interface_) OpenAudio();
    RegisterScenes(engine_);
    const bool keepsReplays = !options_.replayFolder.empty() || options_.replayStore;
    if (!options_.watch && (options_.onReplay || keepsReplays)) {
        recorder_ = std::make_unique<replay::Recorder>(engine_, [this](const replay::Journal& j) {
            if (shelf_) shelf_->Keep(j);
            if (options_.onReplay) options_.onReplay(j);
        });
        recorder_->SetInvulnerable(options_.invulnerable);
        engine_.SetJournal(recorder_.get());
        engine_.SetSceneLoadListener([this](int number) {
            // The run under way ends with the ticket it was dealt, before the next is dealt.
            recorder_->Finish();
            if (number == kGameScene) DealRunSeed();
            recorder_->OnSceneLoad(number);
        });
    }
    if (options_.watch) {
        if (!StartWatching(*options_.watch, error)) {
            exitCode_ = 2;
            return false;
        }
    } else if (!engine_.HasScene(options_.scene)) {
        error = "no scene number " + std::to_string(options_.scene);
        exitCode_ = 2;
        return false;
    }
    if (!options_.watch) engine_.LoadSceneNow(options_.scene);
    if (keepsReplays && !options_.watch) {
        GameObject& shelf = engine_.scene().CreateObject("ReplayShelf");
        engine_.scene().DontDestroyOnLoad(shelf);
        shelf_ = &shelf.AddComponent<ReplayShelf>();
        shelf_->folder = options_.replayFolder;
        shelf_->store = options_.replayStore;
    }
    if (driver_ && !options_.watch && !driver_->Start(options_, error)) return false;
    if (options_.screenshot) {
        shotFrame_ = options_.frames - 1;
        if (!options_.frames && driver_) shotFrame_ += driver_->scriptedFrames();
        if (shotFrame_ < 0 || !interface_) {
            error = renderer_ ? "--screenshot: the run has no frame to show"
                              : "--screenshot: nothing is drawn here";
            exitCode_ = 2;
            return false;
        }
    }
    return true;
}

bool HostLoop::Frame() {
    if (broken_) return false;
    if (finished_ || (options_.frames != 0 && frame_ >= options_.frames)) return false;
    // The scene may ask for its own pace.
    const int asked = engine_.display().targetFrameRate;
    fps_ = asked > 0 ? asked : 60;
    // The driver's commands come first: once they are over, no frame more is paced or run.
    if (driver_ && !driver_->BetweenFrames()) return false;
    double dt = host_.NextFrame(fps_);
    if (frame_ == 0) dt = 1.0 / fps_;
    const int step = grid_.Code(dt);
    dt = replay::FrameStepGrid::Seconds(step);
    if (!host_.Poll(engine_.input(), dt)) return false;
    if (player_) return WatchFrame(dt);
    if (client_) client_->BeforeFrame();
    if (driver_) driver_->BeforeEngineFrame(frame_);

    if (client_) client_->AroundEngineFrame(true);
    const double start = host_.Now();
    if (recorder_) recorder_->BeforeFrame(step);
    engine_.Frame(dt, this);
    const double took = host_.Now() - start;
    if (options_.stats) {
        stats_->total.push_back(took);
        stats_->work.push_back(took - stats_->renderGl - stats_->swap);
    }
    if (renderer_ && quality_)
        renderer_->SetQuality(quality_->AfterFrame(
            engine_.prefs(), GovernedSeconds(took, dt, 1.0 / fps_, host_.GlWorkAfterFrame()),
            1.0 / fps_));
    if (client_) client_->AroundEngineFrame(false);
    ++frame_;
    if (driver_ && !driver_->AfterEngineFrame()) return false;
    if (engine_.quitRequested() && host_.Quit()) return false;
    if (shelf_ && shelf_->TakeWatchRequest()) {
        std::string error;
        asked_ = std::make_unique<replay::Journal>();
        const std::optional<std::vector<std::uint8_t>> bytes = shelf_->ReadBest();
        if (!bytes) error = "cannot read the best run's replay";
        if (error.empty()) replay::DecodeReplay(*bytes, *asked_, error);
        if (error.empty() && StartWatching(*asked_, error)) return true;
        log::Error("replay: ", error);
        asked_.reset();
    }
    return true;
}

bool HostLoop::StartWatching(const replay::Journal& journal, std::string& error) {
    interpolating_ = engine_.interpolation().enabled();
    // The leaderboard screen of the scene about to go leaves the player's client now: once the
    // client is set aside, the screen's own goodbye would reach the watch's client instead.
    if (GameServicesClient* client = engine_.gameServices())
        if (auto* board = engine_.scene().FindObjectOfType<LeaderboardScreen>(true))
            client->RemoveLeaderboardPresenter(board);
    watchStore_ = std::make_unique<MemoryStore>();
    playerStore_ = &engine_.SwapPrefs(*watchStore_);
    playerServices_ = engine_.TakeGameServices();
    std::string why;
    engine_.SetGameServices(MakeGameServicesClient("offline", engine_.config(), {}, why));
    watchSpeed_ = 1;
    watchPaused_ = false;
    watchClock_ = 0;
    player_ = std::make_unique<replay::Player>(engine_, journal);
    if (player_->Begin(kGameScene, error)) return true;
    StopWatching();
    return false;
}

void HostLoop::StopWatching() {
    player_.reset();
    engine_.interpolation().SetEnabled(interpolating_);
    engine_.SetJournal(recorder_.get());
    if (playerStore_) engine_.SwapPrefs(*playerStore_);
    playerStore_ = nullptr;
    engine_.SetGameServices(std::move(playerServices_));
    // Back to the game, on its menu.
    engine_.LoadSceneNow(kGameScene);
    watchStore_.reset();
}

void HostLoop::DealRunSeed() {
    GameServicesClient* services = engine_.gameServices();
    if (!services) return;
    // The seed enters where a replay's recorded seed does, so the run's file shows the track
    // was dealt from it.
    if (const std::optional<RunTicket> ticket = services->DealRunTicket())
        engine_.random().Seed(ticket->seed);
}

int HostLoop::Run() {
    while (Frame()) {
    }
    Finish();
    return exitCode();
}

void HostLoop::Finish() {
    if (finished_) return;
    finished_ = true;
    if (recorder_) recorder_->Finish();
    if (driver_) driver_->Finish(frame_);
    if (options_.screenshot && frame_ <= shotFrame_)
        log::Error("no screenshot: the run ended before frame ", shotFrame_ + 1);
    if (quality_)
        stats_->quality = std::string(QualityTierName(quality_->tier())) + " (" +
                          TierSourceName(quality_->source()) + ")";
}

bool HostLoop::WatchFrame(double dt) {
    Input& in = engine_.input();
    // The viewer's keys: Space pauses and resumes, N plays faster (x1, x2, x4), B starts again,
    // Escape leaves. Nothing of the viewer's reaches the game: the replay plays its own input.
    const auto& keys = in.queued().keys;
    auto pressed = [&](Key k) { return keys[static_cast<std::size_t>(k)]; };
    const bool quit = pressed(Key::Escape), again = pressed(Key::B);
    if (pressed(Key::Space)) watchPaused_ = !watchPaused_;
    if (pressed(Key::N)) watchSpeed_ = watchSpeed_ >= 4 ? 1 : watchSpeed_ * 2;
    in.ReplaceQueued(FrameInput{});
    const replay::Journal& journal = asked_ ? *asked_ : *options_.watch;
    if (quit) {
        // A replay watched from the game's screens hands back to the game; one the command line
        // asked for ends the program.
        if (!asked_) return false;
        StopWatching();
        asked_.reset();
        ++frame_;
        return true;
    }
    if (again) {
        player_ = std::make_unique<replay::Player>(engine_, journal);
        std::string error;
        if (!player_->Begin(kGameScene, error)) {
            log::Error("replay: ", error);
            return false;
        }
        watchPaused_ = false;
        watchClock_ = 0;
    }
    // The recorded frames keep their own pace: as many play as the clock has time for.
    if (!watchPaused_) watchClock_ += dt * watchSpeed_;
    bool drawn = false;
    const auto& frames = journal.frames;
    while (!watchPaused_ && !player_->finished() && player_->error().empty()) {
        const double step = replay::FrameStepGrid::Seconds(frames[player_->frame()].step);
        if (watchClock_ + 1e-9 < step) break;
        watchClock_ -= step;
        const bool last = watchClock_ + 1e-9 < step;
        player_->PlayFrame(last ? static_cast<FrameStages*>(this) : nullptr);
        drawn = drawn || last;
    }
    if (player_->finished()) watchClock_ = 0;
    if (!drawn) {
        // Paused, ended or between two recorded frames: the picture stands.
        Render(engine_.interpolationAlpha());
        RenderInterface();
        Present();
    }
    ++frame_;
    return !engine_.quitRequested() || !host_.Quit();
}

void HostLoop::BeforeFixedStep() {
    // Steering goes on the journal's grid, recorded or not.
    Input& in = engine_.input();
    in.SetSliderValue(
        replay::SteeringValue(replay::SteeringCode(in.sliderValue(), replay::kSliderRange)));
    Vec3 g = in.acceleration();
    g.x = replay::SteeringValue(replay::SteeringCode(g.x, replay::kTiltRange));
    in.SetAcceleration(g);
    if (recorder_) recorder_->BeforeFixedStep();
}

bool HostLoop::ForceQuality(QualityTier tier) {
    if (!renderer_ || !quality_) return false;
    quality_->Override(engine_.prefs(), tier);
    renderer_->SetQuality(quality_->tier());
    return true;
}

void HostLoop::Render(float) {
    if (!interface_ || !Drawn()) return;
    if (!renderer_) {
        // Before the 3D renderer exists: the camera's background under the interface.
        Color background{0, 0, 0, 1};
        for (Camera* c : engine_.scene().EachOfType<Camera>())
            if (c->enabled && !c->gameObject().isTemplate()) {
                background = c->clearColor;
                break;
            }
        interface_->Clear(background);
        return;
    }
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
        stats_->drawCalls.push_back((renderer_ ? renderer_->stats().drawCalls : 0) +
                                    interface_->stats().drawCalls);
    }
    if (options_.screenshot && frame_ == shotFrame_ && renderer_) {
        shot_ = WritePng(*options_.screenshot, renderer_->ReadPixels());
        if (!shot_) log::Error("cannot write the screenshot to ", *options_.screenshot);
    }
}

void HostLoop::Present() {
    const double start = options_.stats ? host_.Now() : 0;
    host_.Present();
    if (options_.stats) stats_->swap = host_.Now() - start;
    const double sinceLaunch =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - options_.launched).count();
    if (stats_->firstFrame == 0 && interface_) stats_->firstFrame = sinceLaunch;
    if (stats_->laterScene < 0 && engine_.activeScene() != options_.scene) {
        stats_->laterScene = engine_.activeScene();
        stats_->laterSceneShown = sinceLaunch;
    }
    const bool drewIn3D = renderer_ != nullptr;
    const bool first = !presented_;
    presented_ = true;
    // The audio device and the 3D renderer come after the first frame, not before it: the
    // meshes after the first, the programs and targets after the second, so that in a page
    // neither makes one long task of the start with the other.
    if (first && interface_) OpenAudio();
    if (first && interface_ && !renderer_) {
        MakeMeshes();
    } else if (interface_ && !renderer_ && !broken_) {
        std::string error;
        if (!MakeRenderer(error)) {
            log::Error(error);
            broken_ = true;
            exitCode_ = 1;
        }
    }
    // The songs (if this process wants them) wait for the 3D renderer's first frame too: the
    // driver compiles its programs while drawing it, and that scratch and the songs' are better
    // not resident at once.
    if (!songsAsked_ && (drewIn3D || !interface_)) {
        songsAsked_ = true;
        StartMakingSongs();
    }
}

void HostLoop::OpenAudio() {
    std::string why;
    if (!host_.OpenAudio(engine_.audio(), why)) log::Error(why);
}

void HostLoop::OnVisibility(bool hidden) {
    if (driver_) driver_->OnVisibility(hidden);
    if (client_) client_->OnVisibility(hidden);
}

void HostLoop::OnGesture() {
    if (client_) client_->OnGesture();
}

}  // namespace rw
