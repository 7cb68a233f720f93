// The game-services providers MakeGameServicesClient picks from, for code that needs one by type:
// "local", a profile on this machine with leaderboards in a file of the data folder, and
// "offline", which never signs in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/services/GameServices.h"
#include "platform/services/LocalLeaderboard.h"

namespace rw {

// What both providers share: the set-up state, the leaderboard screen, and the queue that hands
// finished work to its callbacks from Update, in the order it was asked for.
class QueuedGameServices : public GameServicesClient {
public:
    void Initialize(const GameServicesConfig& config) override;
    void Activate() override;
    bool activated() const override { return activated_; }
    void SetLeaderboardPresenter(LeaderboardPresenter* presenter) override;
    void RemoveLeaderboardPresenter(LeaderboardPresenter* presenter) override;
    void Update(Engine& engine, double dt) override;
    bool busy() const override { return !queue_.empty(); }
    // Neither the device's nor the offline board delivers runs or keeps replays: both refuse.
    void SubmitRun(const FinishedRun& run, std::function<void(bool kept)> done) override;
    void FetchReplay(const std::string& replay,
                     std::function<void(bool ok, std::string bytes)> done) override;

protected:
    // Runs at the next Update; work queued by a callback waits for the Update after.
    void Later(std::function<void()> work);
    // Whether the client was initialised and activated; an error line about `asking` when not.
    bool Ready(const char* asking) const;
    // Hands the view to the screen, or says there is none.
    void Present(const LeaderboardView& view);
    template <class... Args>
    void Debug(const Args&... args) const {
        if (config_.debugLogging) log::Info("game services: ", args...);
    }

private:
    GameServicesConfig config_;
    bool initialized_ = false;
    bool activated_ = false;
    LeaderboardPresenter* presenter_ = nullptr;
    std::vector<std::function<void()>> queue_;
};

class LocalGameServices final : public QueuedGameServices {
public:
    // Seconds since 1970, UTC: when a report is dated.
    using Clock = std::function<std::int64_t()>;

    // Without a clock, reports are dated by the system clock. The player is the file's profile;
    // a file with none takes `player` (capped, PlayerName.h) as its profile.
    LocalGameServices(std::unique_ptr<LocalLeaderboard> leaderboard, std::string player,
                      Clock clock = {});

    // Always succeeds once the client is set up.
    void Authenticate(std::function<void(bool success)> done) override;
    // Fails while nobody is signed in, for an empty identifier, and when the file cannot take it.
    void ReportScore(std::int64_t score, const std::string& leaderboardId, const std::string& runId,
                     std::function<void(bool success)> done) override;
    // Refuses a name PlayerNameProblem refuses; keeps the new one as the file's profile.
    void RenamePlayer(const std::string& name,
                      std::function<void(bool success, const std::string& why)> done) override;
    void ShowLeaderboardUI() override;

    LocalLeaderboard& leaderboard() { return *leaderboard_; }
    const std::string& player() const { return player_; }
    bool signedIn() const { return signedIn_; }

private:
    std::unique_ptr<LocalLeaderboard> leaderboard_;
    std::string player_;
    Clock clock_;
    bool signedIn_ = false;
};

// No network: the sign-in and every report fail, and the leaderboard screen shows that nobody is
// signed in.
class OfflineGameServices final : public QueuedGameServices {
public:
    void Authenticate(std::function<void(bool success)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, const std::string& runId,
                     std::function<void(bool success)> done) override;
    void RenamePlayer(const std::string& name,
                      std::function<void(bool success, const std::string& why)> done) override;
    void ShowLeaderboardUI() override;
};

// The local profile's name from the login name `user` (may be null): its control characters and
// malformed bytes dropped, spaces trimmed, at most 32 characters; "Player" when nothing is left.
std::string LocalProfileName(const char* user);

}  // namespace rw
