// Plays a journal into an engine: the saved values and the generator as the run found them, the
// start, then each frame with its recorded step, each fixed step with its recorded steering and
// keys, and the player's operations where they happened; it checks the state hashes as it goes.
// The verifier runs it as fast as it goes; the watch mode draws each frame as it plays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Engine.h"
#include "replay/Journal.h"

namespace rw {
class Top;
}

namespace rw::replay {

class Player final : public FrameStages, public OperationJournal {
public:
    // The engine's store should be empty or the player's own: the journal's values go into it.
    Player(Engine& engine, const Journal& journal);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Builds the game scene (number gameScene, registered with the engine) and starts the run.
    // False with a reason when the scene has no run to play.
    bool Begin(int gameScene, std::string& error);
    // Plays the next frame, drawing through stages (null: nothing drawn). False once every
    // frame has played, or when the run stopped fitting its inputs (see error()).
    bool PlayFrame(FrameStages* stages = nullptr);
    bool finished() const { return frame_ >= journal_.frames.size(); }
    std::size_t frame() const { return frame_; }

    // The first hash (1-based: the second of game time) that differed; 0 for none so far.
    std::uint32_t firstDivergingSecond() const { return firstDiverging_; }
    bool finalHashMatches() const;
    // Why the run stopped fitting its inputs; empty while it fits.
    const std::string& error() const { return error_; }
    // The run began with the generator where the scene's own set-up (and PLAY, for a run the
    // set-up starts itself) left it, as a run in a freshly loaded scene does; false when the file
    // chose where it began (a forged one). Known after Begin.
    bool startFollowsSetUp() const { return startFollowsSetUp_; }
    // What the run came to so far.
    std::int32_t score() const;
    std::int32_t coins() const;
    double seconds() const;

    // FrameStages
    void AfterInput() override;
    void BeforeFixedStep() override;
    void AfterUpdate() override;
    void Render(float alpha) override;
    void RenderInterface() override;
    void Present() override;
    // OperationJournal: the deaths the run makes.
    void Note(int operation) override;

private:
    bool startFollowsSetUp_ = false;
    void Apply(Slot slot);

    Engine& engine_;
    const Journal& journal_;
    Top* top_ = nullptr;
    FrameStages* stages_ = nullptr;
    std::size_t frame_ = 0;
    std::size_t step_ = 0;
    std::size_t stepsInFrame_ = 0;
    std::size_t operation_ = 0;
    std::uint32_t firstDiverging_ = 0;
    std::optional<double> lastDeath_;
    std::string error_;
};

}  // namespace rw::replay
