// What plays a run of the desktop and headless builds besides the player: a script checked
// beforehand, or commands typed at a terminal as they come, or the autopilot; and what such a
// run reports (the autopilot's result, a snapshot asked for by a signal).
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "app/Game.h"
#include "app/Host.h"
#include "app/Script.h"

namespace rw {

class Autopilot;
class StateTrace;
class Registry;
class Top;

class RunDriver final : public LoopDriver {
public:
    RunDriver(Engine& engine, const Registry& registry, RunStreams io);
    ~RunDriver() override;

    // Commands to run between frames: a script checked beforehand, or (interactive) lines read
    // from a stream as they come, where a bad one is reported and skipped.
    void SetScript(std::vector<ScriptLine> lines) { script_ = std::move(lines); }
    void SetInteractive(std::istream* in) { interactive_ = in; }
    // Prints the simulation's state at each whole second of game time.
    void SetStateTrace(bool on);

    bool Start(const LoopOptions& options, std::string& error) override;
    bool BetweenFrames() override;
    void BeforeEngineFrame(std::int64_t frame) override;
    bool AfterEngineFrame() override;
    void Finish(std::int64_t frames) override;
    // A run the player turned away from pauses, as the pause button would pause it; the
    // autopilot plays on, as nobody watches it anyway.
    void OnVisibility(bool hidden) override;
    std::int64_t scriptedFrames() const override;
    int exitCode() const override { return exitCode_; }

private:
    bool NextCommand(Command& command, int& number);

    Engine& engine_;
    const Registry& registry_;
    RunStreams io_;
    ScriptRunner runner_;
    std::vector<ScriptLine> script_;
    std::size_t next_ = 0;
    std::istream* interactive_ = nullptr;
    int interactiveLine_ = 0;
    std::int64_t waitFrames_ = 0;
    bool endWithCommands_ = false;
    bool invulnerable_ = false;
    std::atomic<bool>* snapshotAsked_ = nullptr;
    std::unique_ptr<Autopilot> pilot_;
    std::unique_ptr<StateTrace> trace_;
    Top* top_ = nullptr;
    bool died_ = false;
    std::size_t heapAfterAMinute_ = 0, objectsAfterAMinute_ = 0;
    int exitCode_ = 0;
};

// Frame times and draw calls of a windowed run, as --stats prints them.
void ReportStats(const LoopStats& stats, std::ostream& out);

}  // namespace rw
