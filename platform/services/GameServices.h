// The game-services client: activation, sign-in, score reports to a leaderboard by identifier, the
// leaderboard screen. Providers live beside this header; the app picks one by name ("local",
// "offline"). Results reach their callbacks on the game thread, from Update, never from inside the
// call that asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rw {

class Config;
class Engine;

struct GameServicesConfig {
    bool debugLogging = false;
};

// One score on a leaderboard: who, how much, and when it was reported (seconds since 1970, UTC).
struct LeaderboardEntry {
    std::string player;
    std::int64_t score = 0;
    std::int64_t reportedAt = 0;
    bool operator==(const LeaderboardEntry&) const = default;
};

// What one leaderboard holds, highest first (an earlier report first among equal scores).
struct LeaderboardRows {
    std::string leaderboardId;
    std::vector<LeaderboardEntry> bests;  // each player's best
    std::vector<LeaderboardEntry> runs;   // the top runs
};

// What the leaderboard screen is asked to show.
struct LeaderboardView {
    bool signedIn = false;
    std::string player;                         // the signed-in player; empty when nobody is
    std::vector<LeaderboardRows> leaderboards;  // every leaderboard that holds a score

    // The rows of one leaderboard, or null when it holds nothing yet.
    const LeaderboardRows* Find(const std::string& leaderboardId) const;
};

// Draws the leaderboard screen. The screen belongs to the game; the client only says when to show
// it and with what.
class LeaderboardPresenter {
public:
    virtual ~LeaderboardPresenter() = default;
    virtual void ShowLeaderboard(const LeaderboardView& view) = 0;
};

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;
    virtual void Initialize(const GameServicesConfig& config) = 0;
    // Makes this client the one the game reports to.
    virtual void Activate() = 0;
    virtual bool activated() const = 0;
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    // `runId` names the run the score was reached in, so that its later hand-overs (a pause, a
    // death before a revive) raise one row rather than add rows; empty for a score of no one run
    // (the best sent again at sign-in).
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             const std::string& runId, std::function<void(bool success)> done) = 0;
    // Renames the signed-in player (and every row of theirs). The answer says why not, as a line
    // for the player, when it failed; the name is then unchanged. The next leaderboard screen shows
    // the name.
    virtual void RenamePlayer(const std::string& name,
                              std::function<void(bool success, const std::string& why)> done) = 0;
    // Asks the presenter to show the leaderboards, from Update.
    virtual void ShowLeaderboardUI() = 0;
    // The screen ShowLeaderboardUI shows; it must be removed before it goes away. Removing one that
    // is not the current presenter changes nothing.
    virtual void SetLeaderboardPresenter(LeaderboardPresenter* presenter) = 0;
    virtual void RemoveLeaderboardPresenter(LeaderboardPresenter* presenter) = 0;
    // Once a frame on the game thread: delivers finished work to its callbacks.
    virtual void Update(Engine& engine, double dt) = 0;
};

// The provider named `name` ("local" when empty). `dataDir` is where the local provider keeps its
// leaderboard database; empty keeps it in memory. Null, with the names there are, for an unknown
// name.
std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& name,
                                                           const Config& config,
                                                           const std::string& dataDir,
                                                           std::string& error);

}  // namespace rw
