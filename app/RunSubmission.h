// Finished runs for the leaderboard server: each run's replay, as the host loop's recorder ends
// it, handed to the scene's GPGSLeaderboards under the run's identifier with the ticket its scene
// was dealt (none: a run on a seed of its own).
#pragma once

#include <functional>

namespace rw {

class Engine;
namespace replay {
struct Journal;
}

// The recorder's sink that submits each run; empty when the engine's game-services client
// delivers no runs (there is nothing to record them for then).
std::function<void(const replay::Journal&)> RunSubmitter(Engine& engine);

}  // namespace rw
