#include "app/RunDriver.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <istream>
#include <ostream>

#include "app/Autopilot.h"
#include "app/RunState.h"
#include "app/Snapshot.h"
#include "app/StateTrace.h"
#include "platform/Log.h"
#include "platform/Registry.h"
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

RunDriver::RunDriver(Engine& engine, const Registry& registry, RunStreams io)
    : engine_(engine), registry_(registry), io_(io), runner_(engine, registry, io.out) {}

RunDriver::~RunDriver() = default;

void RunDriver::SetStateTrace(bool on) {
    trace_ = on ? std::make_unique<StateTrace>() : nullptr;
}

bool RunDriver::Start(const LoopOptions& options, std::string& error) {
    endWithCommands_ = options.endWithCommands;
    invulnerable_ = options.invulnerable;
    snapshotAsked_ = options.snapshotAsked;
    if (!options.autopilot) return true;
    Scene& scene = engine_.scene();
    // The autopilot steers with the on-screen slider, as a player may choose to.
    engine_.prefs().SetInt(prefkeys::kGyroEnabled, 0);
    auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true);
    top_ = scene.FindObjectOfType<Top>(true);
    if (!handler || !top_) {
        error = "autopilot: this scene has no run to play";
        exitCode_ = 1;
        return false;
    }
    handler->StartGameButton();
    pilot_ = std::make_unique<Autopilot>(engine_);
    return true;
}

std::int64_t RunDriver::scriptedFrames() const {
    std::int64_t frames = 0;
    for (const ScriptLine& line : script_)
        if (const auto* f = std::get_if<cmd::Frames>(&line.command)) frames += f->count;
    return frames;
}

bool RunDriver::NextCommand(Command& command, int& number) {
    if (next_ < script_.size()) {
        number = script_[next_].number;
        command = script_[next_++].command;
        return true;
    }
    if (!interactive_) return false;
    std::string text, error;
    for (LineRead read; (read = ReadScriptLine(*interactive_, text)) != LineRead::End;) {
        number = ++interactiveLine_;
        if (read == LineRead::TooLong) {
            // The rest of an endless line is not a command either: typing stops here.
            io_.err << "rollway: line " << number << ": longer than " << kLongestScriptLine
                    << " bytes\n";
            return false;
        }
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

bool RunDriver::BetweenFrames() {
    Command command;
    int number = 0;
    std::string error;
    while (waitFrames_ == 0) {
        // Out of commands, a headless run is over; unless the autopilot plays it.
        if (!NextCommand(command, number)) return pilot_ || !endWithCommands_;
        // "frames N" lets N frames of the loop play before the next command.
        if (const auto* f = std::get_if<cmd::Frames>(&command)) {
            waitFrames_ = f->count;
            continue;
        }
        auto result = runner_.Execute(command, error);
        if (result == ScriptRunner::Result::Failed) {
            io_.err << "rollway: script line " << number << ": " << error << "\n";
            // Typed commands only report; a script stops at its first failure.
            if (interactive_) continue;
            exitCode_ = 1;
            return false;
        }
        if (result == ScriptRunner::Result::Quit) return false;
    }
    --waitFrames_;
    return true;
}

void RunDriver::BeforeEngineFrame(std::int64_t frame) {
    if (!pilot_) return;
    if (frame == kMinute) {
        heapAfterAMinute_ = HeapInUse();
        objectsAfterAMinute_ = engine_.scene().objectCount();
    }
    if (invulnerable_) top_->invulnerable = true;
    pilot_->BeforeFrame();
}

bool RunDriver::AfterEngineFrame() {
    if (trace_) trace_->AfterFrame(engine_, io_.out);
    if (snapshotAsked_ && snapshotAsked_->exchange(false))
        io_.out << Snapshot(engine_, registry_) << std::endl;
    if (pilot_ && endWithCommands_ && top_->isDead) {
        died_ = true;
        return false;
    }
    return true;
}

void RunDriver::Finish(std::int64_t frames) {
    if (!pilot_ || !endWithCommands_) return;
    // A run that died counts the frames before the one it died in.
    if (died_) --frames;
    auto* score = engine_.scene().FindObjectOfType<Score>(true);
    io_.out << "autopilot: score " << (score ? score->realScore : 0) << " after " << frames
            << " frames, piece " << top_->trackNo << ", " << pilot_->jumps() << " jumps, "
            << (died_ ? "died" : "frame limit") << "\n";
    if (heapAfterAMinute_)
        io_.out << "autopilot: heap in use " << heapAfterAMinute_ / 1024 << " KiB after a minute, "
                << HeapInUse() / 1024 << " KiB at the end; scene objects " << objectsAfterAMinute_
                << " after a minute, " << engine_.scene().objectCount() << " at the end\n";
}

void ReportStats(const LoopStats& stats, std::ostream& out) {
    if (stats.total.empty()) return;
    std::vector<int> calls = stats.drawCalls;
    std::sort(calls.begin(), calls.end());
    out << "first frame on screen " << stats.firstFrame * 1000 << " ms after launch\n";
    out << "frames: " << stats.total.size() << ", frame time median " << Median(stats.total) * 1000
        << " ms, worst " << *std::max_element(stats.total.begin(), stats.total.end()) * 1000
        << " ms; game work (update + draw "
        << "submission) median " << Median(stats.work) * 1000 << " ms, worst "
        << *std::max_element(stats.work.begin(), stats.work.end()) * 1000
        << " ms; draw calls median " << (calls.empty() ? 0 : calls[calls.size() / 2]) << ", most "
        << (calls.empty() ? 0 : calls.back()) << "\n";
}

void RunDriver::OnVisibility(bool hidden) {
    if (!hidden || pilot_) return;
    // Only a run under way that the player could pause: not in its start-up count, not dead, not
    // paused already.
    if (ReadRunState(engine_.scene()).pausable) PauseRun(engine_.scene(), registry_);
}

}  // namespace rw
