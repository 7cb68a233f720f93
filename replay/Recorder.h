// Keeps the journal of each run as the host loop plays it: the loop tells it of scene loads,
// frames and fixed steps, the ball controller of the run's operations (through the engine's
// OperationJournal). A run's journal starts with the start button and ends when its scene goes
// (a restart, the menu) or the loop ends; each finished run is handed to the sink.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Engine.h"
#include "replay/Journal.h"

namespace rw {
class Top;
}

namespace rw::replay {

class Recorder final : public OperationJournal {
public:
    using Sink = std::function<void(const Journal&)>;
    Recorder(Engine& engine, Sink sink);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Just before the old scene goes: a run under way ends with it.
    void OnSceneLoad(int number);
    // Just before the engine's frame, with the frame's step on the grid.
    void BeforeFrame(int stepCode);
    // Inside each fixed step, once its input is complete (and on the grid).
    void BeforeFixedStep();
    // Ends the run under way, if any (the loop is over).
    void Finish();
    bool recording() const { return active_; }
    // The run is played with the ball invulnerable (a test switch), and its journal says so.
    void SetInvulnerable(bool on) { invulnerable_ = on; }

    // OperationJournal
    void Note(int operation) override;

private:
    void Begin(bool inFrame);

    Engine& engine_;
    Sink sink_;
    Journal journal_;
    bool active_ = false;
    Random::State sceneRandom_{};
    // The state before the frame under way, where a run started by its input begins.
    EngineClock frameClock_{};
    Random::State frameRandom_{};
    bool inFrame_ = false;
    std::optional<double> lastDeath_;
    int pendingStep_ = 0;
    // The run's ball controller, which says whether a step reads the tilt or the slider.
    Top* top_ = nullptr;
    bool invulnerable_ = false;
};

}  // namespace rw::replay
