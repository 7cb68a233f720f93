// The replays the game keeps: the best run's and the last few runs', the older ones deleted as new
// ones come, as files in a folder (the desktop's data folder) or as entries of a key-value store
// (the browser's storage, which has no folders that outlive the page). The host hands it each
// finished run and plays the best when a screen asks (the leaderboard's WATCH); it outlives scene
// loads, as the host keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "replay/Journal.h"

namespace rw {
class KeyValueStore;
class Registry;
}  // namespace rw

namespace rw {

class ReplayShelf : public Behaviour {
public:
    static constexpr int kLastRuns = 5;

    // Where the replays are kept: files in the folder, or, when there is no folder, entries of
    // the store named "best" and "last-1" to "last-5", each replay's bytes as hex text. Neither
    // keeps none.
    std::string folder;
    KeyValueStore* store = nullptr;

    // A finished run: kept as the newest of the last runs, and as the best when it beats it.
    void Keep(const replay::Journal& journal);
    bool HasBest() const;
    // A kept replay's bytes ("best", "last-1" the newest), when there is one.
    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) const;
    std::optional<std::vector<std::uint8_t>> ReadBest() const { return Read("best"); }
    // The best run's file, when the shelf is a folder holding one.
    std::optional<std::string> BestPath() const;
    std::string LastPath(int n) const;  // 1 is the newest

    // Asks the host to play the best run's replay.
    void WatchBest() { watchAsked_ = HasBest(); }
    // The host's side: true once per request.
    bool TakeWatchRequest() {
        const bool asked = watchAsked_;
        watchAsked_ = false;
        return asked;
    }

private:
    bool Write(const std::string& name, const std::vector<std::uint8_t>& bytes);
    void Remove(const std::string& name);
    void Move(const std::string& from, const std::string& to);
    std::string PathOf(const std::string& name) const;

    bool watchAsked_ = false;
};

void RegisterReplayShelf(Registry& registry);

}  // namespace rw
