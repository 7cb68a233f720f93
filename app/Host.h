// The one host loop: every build (the window, the headless runner, the browser page) runs the
// game through it, on the platform the contract in platform/Host.h describes. A frame is: pace,
// poll the platform, the script's commands or the autopilot's choice, the engine's frame (fixed
// steps, update, interpolated drawing, interface, present), then what the frame reports.
//
// Every input that reaches the simulation passes here in order: the platform's events (Poll
// fills the input's queue, which the engine's frame takes whole), the script's and the
// autopilot's inputs just before the engine's frame, and each fixed step through
// BeforeFixedStep. A replay records and plays back at those three points.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Script.h"
#include "platform/Engine.h"
#include "platform/Host.h"

namespace rw {

class Autopilot;
class GlRenderer;
class MeshLibrary;
class Registry;
class Top;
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
    // The autopilot plays from the start button.
    bool autopilot = false;
    bool invulnerable = false;
    // The run ends when the commands do, and an autopilot run when the ball dies (with a report
    // of it): a headless run has nothing else to wait for.
    bool endWithCommands = false;
    // Frame times and draw calls, reported when the loop ends, with the first frame's time since
    // the launch.
    bool stats = false;
    std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();
    // A PNG of the last frame: the frame limit's, or else the script's last "frames".
    std::optional<std::string> screenshot;
    // Only the frame of the screenshot is drawn (a picture, not a film: headless).
    bool drawShotOnly = false;
    // Set (by a signal handler, say) to have the snapshot printed after the frame.
    std::atomic<bool>* snapshotAsked = nullptr;
    // Providers the player named (an error when they do not exist); empty: the configuration's
    // choice (logged and left out when it does not exist).
    std::string ads, services;
    // Where the local services keep their files; empty: in memory.
    std::string dataFolder;
};

// Starts the outside services the configuration (or the options) name. False with a message
// only for a provider the player named that does not exist.
bool StartServices(Engine& engine, const LoopOptions& options, std::string& error);

class HostLoop : private FrameStages, private HostListener {
public:
    HostLoop(Host& host, Engine& engine, const Registry& registry, RunStreams io);
    ~HostLoop() override;
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    // Commands to run between frames: a script checked beforehand, or (interactive) lines read
    // from a stream as they come, where a bad one is reported and skipped.
    void SetScript(std::vector<ScriptLine> lines) { script_ = std::move(lines); }
    void SetInteractive(std::istream* in) { interactive_ = in; }
    void SetClient(LoopClient* client) { client_ = client; }

    // Sets up drawing (when the host has graphics) and the sound, builds the scenes, loads the
    // first one and starts the autopilot. False with a message, and the exit code to give.
    bool Start(const LoopOptions& options, std::string& error);
    // One frame; false once the loop is over (see exitCode).
    bool Frame();
    // Frames until the loop is over, then what it reports; the exit code.
    int Run();
    // Reports what the loop measured (the autopilot's run, frame times); once, at the end.
    void Finish();

    // 0 done, 1 a command failed while running, 2 a bad start.
    int exitCode() const { return exitCode_; }
    std::int64_t frame() const { return frame_; }
    // Null without graphics.
    GlRenderer* renderer() { return renderer_.get(); }

private:
    struct Stats;
    // Runs commands until one lets frames play; false when the loop is to stop.
    bool RunCommands();
    bool NextCommand(Command& command, int& number);
    bool StartAutopilot(std::string& error);
    bool Drawn() const { return !options_.drawShotOnly || frame_ == shotFrame_; }

    // FrameStages
    void BeforeFixedStep() override {}
    void Render(float alpha) override;
    void RenderInterface() override;
    void Present() override;
    // HostListener: the platform's events, handed on.
    void OnVisibility(bool hidden) override;
    void OnGesture() override;

    Host& host_;
    Engine& engine_;
    const Registry& registry_;
    RunStreams io_;
    LoopOptions options_;
    LoopClient* client_ = nullptr;
    std::unique_ptr<MeshLibrary> meshes_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<UiRenderer> interface_;
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<ScriptRunner> runner_;
    std::unique_ptr<Stats> stats_;
    std::vector<ScriptLine> script_;
    std::size_t next_ = 0;
    std::istream* interactive_ = nullptr;
    int interactiveLine_ = 0;
    std::int64_t waitFrames_ = 0;
    std::int64_t frame_ = 0;
    int fps_ = 60;
    int width_ = 0, height_ = 0;
    std::int64_t shotFrame_ = -1;
    bool shot_ = false;
    Top* top_ = nullptr;
    bool died_ = false;
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace rw
