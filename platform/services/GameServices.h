// The game-services client: activation, sign-in, score reports to a leaderboard by identifier, the
// leaderboard screen, and the delivery of finished runs with their replays. Providers live beside
// this header; the app picks one by name ("local", "offline", "online"). Results reach their
// callbacks on the game thread, from Update, never from inside the call that asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rw {

class Config;
class Engine;

struct GameServicesConfig {
    bool debugLogging = false;
};

// One score on a leaderboard: who, how much, and when it was reported (seconds since 1970, UTC).
// An online board adds the player's account, the rank the server gives the row, and where the
// run's replay can be fetched; it keeps no date (reportedAt 0).
struct LeaderboardEntry {
    std::string player;
    std::int64_t score = 0;
    std::int64_t reportedAt = 0;
    std::string playerId = {};  // empty on a board kept on this device
    std::int64_t rank = 0;      // 0: the row's place in its list
    std::string replay = {};    // empty: no replay to watch
    bool operator==(const LeaderboardEntry&) const = default;
};

// What one leaderboard holds, highest first (an earlier report first among equal scores).
struct LeaderboardRows {
    std::string leaderboardId;
    std::vector<LeaderboardEntry> bests;  // each player's best
    std::vector<LeaderboardEntry> runs;   // the top runs
    // An online board's further lists: this week's bests (the week starts Monday 00:00 UTC), the
    // players ranked around this one, and where this one stands among how many (rank 0: not
    // ranked there yet).
    std::vector<LeaderboardEntry> weekly = {};
    std::vector<LeaderboardEntry> around = {};
    std::int64_t rank = 0, players = 0;
    std::int64_t weeklyRank = 0, weeklyPlayers = 0;
};

// What the leaderboard screen is asked to show.
struct LeaderboardView {
    bool signedIn = false;
    std::string player;                         // the signed-in player; empty when nobody is
    std::string playerId;                       // their account on an online board
    bool online = false;                        // the boards are the server's, with their lists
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

// A run ticket: the seed a leaderboard server dealt for one run, and its word for it. The run's
// track is dealt from the seed, so the server knows the player did not pick it; the server takes
// one run per ticket.
struct RunTicket {
    std::string ticket;  // as the server signed it; empty: no ticket
    std::uint64_t seed = 0;
    // When it was dealt and when it stops being taken, in seconds of this device's clock since
    // 1970.
    std::int64_t issuedAt = 0, expiresAt = 0;
    bool operator==(const RunTicket&) const = default;
};

// A finished run for the leaderboard server, which plays its replay again and ranks the score it
// computes itself.
struct FinishedRun {
    // The run's identifier: a run handed over twice is delivered once.
    std::string runId;
    std::string leaderboardId;
    std::string replay;  // the replay file's bytes
    // The ticket the run was dealt from; none for a run played on a seed of its own.
    RunTicket ticket = {};
    // The run's game time: the server takes no ticket's run sooner after the ticket than that.
    double seconds = 0;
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
    // Takes the finished run for delivery; `done` says whether it was kept (a provider that
    // delivers runs keeps it until the server has it, across launches). Others refuse it.
    virtual void SubmitRun(const FinishedRun& run, std::function<void(bool kept)> done) = 0;
    // Run tickets, from a provider whose server deals the seeds of runs (the others have none).
    // Asked at each load of the game scene, before it is built: the ticket waiting for the next
    // run, handed over once, or none (the run is then played on a seed of its own). Until it is
    // first asked, no ticket is fetched; after, the next is fetched at once.
    virtual std::optional<RunTicket> DealRunTicket() { return std::nullopt; }
    // The ticket the scene in play was dealt at its load; null when it was dealt none.
    virtual const RunTicket* runTicket() const { return nullptr; }
    // Whether a ticket waits to be dealt.
    virtual bool ticketWaiting() const { return false; }
    // Fetches a replay a leaderboard row names (LeaderboardEntry::replay); `done` has its bytes,
    // or false. Only online boards have replays.
    virtual void FetchReplay(const std::string& replay,
                             std::function<void(bool ok, std::string bytes)> done) = 0;
    // Asks the presenter to show the leaderboards, from Update.
    virtual void ShowLeaderboardUI() = 0;
    // The screen ShowLeaderboardUI shows; it must be removed before it goes away. Removing one that
    // is not the current presenter changes nothing.
    virtual void SetLeaderboardPresenter(LeaderboardPresenter* presenter) = 0;
    virtual void RemoveLeaderboardPresenter(LeaderboardPresenter* presenter) = 0;
    // Whether work asked for is still under way (an answer not yet delivered to its callback).
    virtual bool busy() const = 0;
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
