// The one host loop: every build (the window, the headless runner, the browser page) runs the
// game through it, on the platform the contract in platform/Host.h describes. A frame is: the
// driver's commands, pace, poll the platform, the driver's choice (the autopilot's), the engine's
// frame (fixed steps, update, interpolated drawing, interface, present), then what the frame
// reports.
//
// Every input that reaches the simulation passes here in order: the driver's commands and the
// platform's events fill the input's queue (a FrameInput, complete just before the engine's
// frame, which takes it whole), and each fixed step passes BeforeFixedStep with its input
// complete. A replay records and plays back at those points.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/render/gl/QualityTier.h"
#include "replay/Journal.h"
#include "replay/Quantize.h"

namespace rw {

namespace replay {
class Player;
class Recorder;
}  // namespace replay

class GlRenderer;
class KeyValueStore;
class MemoryStore;
class ReplayShelf;
class MeshLibrary;
class QualityControl;
class UiRenderer;

// What a platform's own rules add to the loop (the browser page's session, its test hook).
class LoopClient : public HostListener {
public:
    // Before the script and the engine's frame.
    virtual void BeforeFrame() {}
    // Just before (true) and just after (false) the engine's frame.
    virtual void AroundEngineFrame(bool starting) {}
};

struct LoopOptions {
    int scene = 0;  // loaded first
    // Stop after this many frames (0: no limit).
    std::int64_t frames = 0;
    // For the driver: the autopilot plays from the start button.
    bool autopilot = false;
    bool invulnerable = false;
    // For the driver: the run ends when the commands do, and an autopilot run when the ball
    // dies (with a report of it): a headless run has nothing else to wait for.
    bool endWithCommands = false;
    // Frame times and draw calls, reported when the loop ends, with the first frame's time since
    // the launch.
    bool stats = false;
    std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();
    // A PNG of the last frame: the frame limit's, or else the script's last "frames".
    std::optional<std::string> screenshot;
    // Only the frame of the screenshot is drawn (a picture, not a film: headless).
    bool drawShotOnly = false;
    // For the driver: set (by a signal handler, say) to have the snapshot printed after the
    // frame.
    std::atomic<bool>* snapshotAsked = nullptr;
    // Providers the player named (an error when they do not exist); empty: the configuration's
    // choice (logged and left out when it does not exist).
    std::string ads, services;
    // Where the local services keep their files; empty: in memory.
    std::string dataFolder;
    // Each finished run's journal goes here (null: runs are not recorded).
    std::function<void(const replay::Journal&)> onReplay;
    // Plays this journal in the window instead of a run of the player's.
    const replay::Journal* watch = nullptr;
    // Where the game keeps the replays of the best and the last few runs: a folder, or else a
    // store of their own (the browser's); neither keeps none.
    std::string replayFolder;
    KeyValueStore* replayStore = nullptr;
};

// What plays a run besides the player (app/RunDriver.h: a script, typed commands, the
// autopilot); the browser page has none.
class LoopDriver {
public:
    virtual ~LoopDriver() = default;
    // Once the first scene is loaded; false with a message (see exitCode).
    virtual bool Start(const LoopOptions& options, std::string& error) = 0;
    // Between two frames, before anything of the next: false when the run is over.
    virtual bool BetweenFrames() = 0;
    // After the platform's events, just before the engine's frame.
    virtual void BeforeEngineFrame(std::int64_t frame) = 0;
    // After the engine's frame: false when the run is over.
    virtual bool AfterEngineFrame() = 0;
    // Once, when the loop ends after frames frames.
    virtual void Finish(std::int64_t frames) = 0;
    // The player turned away from the game (hidden, minimised, another window in front) or back.
    virtual void OnVisibility(bool hidden) {}
    // The frames the driver's commands let play (0: they say nothing of it).
    virtual std::int64_t scriptedFrames() const = 0;
    virtual int exitCode() const = 0;
};

// Frame times of a run, for --stats.
struct LoopStats {
    std::vector<double> total, work;  // seconds per frame: all of it, and the game's own work
    std::vector<int> drawCalls;
    double renderGl = 0, swap = 0;  // of the frame under way
    double firstFrame = 0;          // seconds from launch to the first frame on screen
    // The first frame of a scene loaded after the first one (the menu, after the splash).
    int laterScene = -1;
    double laterSceneShown = 0;  // seconds from launch
    std::string quality;         // the tier drawn at the end, and who chose it
};

// Starts the outside services the configuration (or the options) name. False with a message
// only for a provider the player named that does not exist.
bool StartServices(Engine& engine, const LoopOptions& options, std::string& error);

class HostLoop : private FrameStages, private HostListener {
public:
    HostLoop(Host& host, Engine& engine);
    ~HostLoop() override;
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    void SetDriver(LoopDriver* driver) { driver_ = driver; }
    void SetClient(LoopClient* client) { client_ = client; }

    // Sets up drawing (when the host has graphics) and the sound, builds the scenes, loads the
    // first one and starts the driver. False with a message, and the exit code to give.
    bool Start(const LoopOptions& options, std::string& error);
    // One frame; false once the loop is over (see exitCode).
    bool Frame();
    // Frames until the loop is over, then what it reports; the exit code.
    int Run();
    // Has the driver report its run; once, at the end.
    void Finish();
    // What the loop measured, with LoopOptions::stats.
    const LoopStats& stats() const { return *stats_; }

    // 0 done, 1 a command failed while running, 2 a bad start.
    int exitCode() const { return exitCode_ ? exitCode_ : driver_ ? driver_->exitCode() : 0; }
    std::int64_t frame() const { return frame_; }
    // Null without graphics.
    GlRenderer* renderer() { return renderer_.get(); }
    // The songs have been asked for (made from then on if this process wants them).
    bool songsAsked() const { return songsAsked_; }
    // Draws at `tier` from now on, whatever the player chose (the browser benchmark compares
    // tiers); false before the 3D renderer exists.
    bool ForceQuality(QualityTier tier);

private:
    bool Drawn() const { return !options_.drawShotOnly || frame_ == shotFrame_; }
    // The 3D renderer, its meshes and its tier. False with a message when the GL cannot run it.
    bool MakeRenderer(std::string& error);
    void MakeMeshes();
    void OpenAudio();

    // Plays the watched replay's next frames (or none while it is paused).
    bool WatchFrame(double dt);
    // Watching plays on a store and services of its own, so a replay watched changes none of
    // the player's saved state and submits no score; stopping gives the game back its own and
    // opens the menu. False with a message when the replay cannot play.
    bool StartWatching(const replay::Journal& journal, std::string& error);
    void StopWatching();
    // As the game scene begins to be built: the run in it is dealt from the services' ticket,
    // when one waits; otherwise it plays on where the generator stands, a seed of its own.
    void DealRunSeed();

    // FrameStages
    void BeforeFixedStep() override;
    void Render(float alpha) override;
    void RenderInterface() override;
    void Present() override;
    // HostListener: the platform's events, handed on.
    void OnVisibility(bool hidden) override;
    void OnGesture() override;

    Host& host_;
    Engine& engine_;
    LoopOptions options_;
    LoopDriver* driver_ = nullptr;
    LoopClient* client_ = nullptr;
    std::unique_ptr<MeshLibrary> meshes_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiRenderer> interface_;
    std::unique_ptr<QualityControl> quality_;
    std::unique_ptr<LoopStats> stats_;
    // Frame steps go on the journal's grid whether or not a run is recorded, so a recorded run
    // plays as an unrecorded one would.
    replay::FrameStepGrid grid_;
    std::unique_ptr<replay::Recorder> recorder_;
    std::unique_ptr<replay::Player> player_;
    std::unique_ptr<MemoryStore> watchStore_;
    KeyValueStore* playerStore_ = nullptr;
    std::unique_ptr<GameServicesClient> playerServices_;
    // A replay the player asked for from a screen, and the shelf it came from.
    std::unique_ptr<replay::Journal> asked_;
    ReplayShelf* shelf_ = nullptr;
    bool interpolating_ = false;  // the host's own choice, given back after watching
    int watchSpeed_ = 1;
    bool watchPaused_ = false;
    double watchClock_ = 0;
    std::int64_t frame_ = 0;
    int fps_ = 60;
    int width_ = 0, height_ = 0;
    std::int64_t shotFrame_ = -1;
    bool shot_ = false;
    bool presented_ = false;
    bool songsAsked_ = false;
    bool broken_ = false;  // the 3D renderer could not be made after the first frame
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace rw
