// The replays the game keeps in a folder: the best run's and the last few runs', the older ones
// deleted as new ones come. The host hands it each finished run and plays the best when a screen
// asks (the leaderboard's WATCH); it outlives scene loads, as the host keeps it.
#pragma once

#include <optional>
#include <string>

#include "platform/Behaviour.h"
#include "replay/Journal.h"

namespace rw {
class Registry;
}

namespace rw {

class ReplayShelf : public Behaviour {
public:
    static constexpr int kLastRuns = 5;

    // Where the replays are kept; empty keeps none.
    std::string folder;

    // A finished run: kept as the newest of the last runs, and as the best when it beats it.
    void Keep(const replay::Journal& journal);
    // The best run's replay, when there is one.
    std::optional<std::string> BestPath() const;
    std::string LastPath(int n) const;  // 1 is the newest

    // Asks the host to play the best run's replay.
    void WatchBest() { watchAsked_ = BestPath().has_value(); }
    // The host's side: true once per request.
    bool TakeWatchRequest() {
        const bool asked = watchAsked_;
        watchAsked_ = false;
        return asked;
    }

private:
    bool watchAsked_ = false;
};

void RegisterReplayShelf(Registry& registry);

}  // namespace rw
