// The "online" provider: the game's own leaderboard server (rollway-server) over HTTP and JSON.
// The device signs in with an account made on its first sign-in (an identifier and a secret kept
// in the saved state); the session's token is renewed by signing in again when the server says it
// has expired. The server ranks runs it has played again, not reported scores, so a finished run
// goes to it with its replay; runs that cannot go now wait in the saved state and are retried
// with a growing pause until the server has them, once each. Once the game asks for run tickets,
// one is fetched ahead of the run it is for, so no run waits for the server to deal its seed.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/GameServicesProviders.h"
#include "platform/services/HttpTransport.h"
#include "platform/services/OnlineSavedState.h"

namespace rw {

class JsonValue;

class OnlineGameServices final : public QueuedGameServices {
public:
    // The configuration value that holds the server's address.
    static constexpr const char* kUrlKey = "services.url";

    // Seconds since 1970, UTC: when a session is judged expired before it is used.
    using Clock = std::function<std::int64_t()>;

    // The pause before the n-th retry of a run (n from 1): 2, 4, 8 ... seconds, at most
    // kMostRetryPause; a server's Retry-After, when longer, wins.
    static constexpr double kFirstRetryPause = 2;
    static constexpr double kMostRetryPause = 300;
    // Runs waiting at most; a run beyond it pushes the oldest out (logged).
    static constexpr std::size_t kMostWaitingRuns = 50;
    // Rows fetched of each board, and boards read for the screen at most.
    static constexpr int kTopRows = 100;
    static constexpr std::size_t kMostBoards = 4;
    // A ticket with less life than this left is not dealt: its run might end after it.
    static constexpr std::int64_t kTicketMargin = 300;
    // The pause after a ticket could not be fetched: 30, 60, 120 ... seconds, at most
    // kMostRetryPause, so a device offline for long asks rarely.
    static constexpr double kTicketRetryPause = 30;

    // `url` is the server's address ("http://host:port", a path prefix allowed). `player` names a
    // new account. Without a clock the system's.
    OnlineGameServices(std::string url, std::unique_ptr<HttpTransport> transport,
                       std::string player, Clock clock = {});
    ~OnlineGameServices() override;

    // Where the account and the waiting runs are kept; until it is given, in memory. The runs
    // already waiting there are loaded at once.
    void SetSavedState(std::unique_ptr<OnlineSavedState> state);

    void Authenticate(std::function<void(bool success)> done) override;
    // The server ranks the run's replay, not this report: it succeeds while signed in.
    void ReportScore(std::int64_t score, const std::string& leaderboardId, const std::string& runId,
                     std::function<void(bool success)> done) override;
    void RenamePlayer(const std::string& name,
                      std::function<void(bool success, const std::string& why)> done) override;
    // Kept in the saved state within the call (`kept` is then true), sent when it can be. A run
    // whose identifier is already waiting or already delivered in this launch is not kept again.
    void SubmitRun(const FinishedRun& run, std::function<void(bool kept)> done) override;
    void FetchReplay(const std::string& replay,
                     std::function<void(bool ok, std::string bytes)> done) override;
    void ShowLeaderboardUI() override;
    void Update(Engine& engine, double dt) override;
    std::optional<RunTicket> DealRunTicket() override;
    const RunTicket* runTicket() const override { return sceneTicket_ ? &*sceneTicket_ : nullptr; }
    bool ticketWaiting() const override;

    bool signedIn() const { return !token_.empty(); }
    const std::string& player() const { return name_; }
    // The server's number for this device's account; empty before the first sign-in.
    const std::string& accountId() const { return accountId_; }
    const std::string& url() const { return url_; }
    // Runs not yet delivered, oldest first, by identifier.
    std::vector<std::string> waitingRuns() const;
    // Runs the server took (accepted for verification, or known already), by identifier.
    const std::vector<std::string>& deliveredRuns() const { return delivered_; }
    // Runs the server refused for good, with its reason.
    const std::vector<std::pair<std::string, std::string>>& refusedRuns() const { return refused_; }
    int signIns() const { return signIns_; }
    // Tickets the server dealt this launch.
    int ticketsFetched() const { return ticketsFetched_; }
    // Work queued, calls sent and not yet answered, a sign-in or a run on its way. A retry
    // waiting for its pause to end is not counted: it may wait minutes.
    bool busy() const override;

private:
    struct Waiting {
        std::string runId, board, replay64;
        int attempts = 0;
        // The run's ticket, when it ends and when the run may go with it (this device's clock);
        // empty: sent as offline.
        std::string ticket;
        std::int64_t ticketExpiresAt = 0, notBefore = 0;
    };
    using Then = std::function<void(bool signedIn)>;

    // Runs `then` with a session: at once when one is held and not known to have expired, else
    // after a sign-in (true or false as it went).
    void WithSession(Then then);
    void SignIn();
    void FinishSignIn(bool ok);
    // Sends an authenticated call; a 401 answer signs in again and sends it once more.
    void Authorized(HttpCall call, std::function<void(HttpReply)> done, bool again = true);
    bool Keep(const FinishedRun& run);
    void LoadOutbox();
    void SaveOutbox();
    void SendNext();
    void Delivered(const std::string& runId);
    void RetryLater(const HttpReply& reply);
    void FetchTicket();
    void ReadBoards(std::shared_ptr<struct BoardRead> read, int step);

    std::string url_;
    std::unique_ptr<HttpTransport> transport_;
    std::unique_ptr<OnlineSavedState> state_;
    std::string newPlayer_;
    Clock clock_;

    std::string token_;
    std::int64_t expiresAt_ = 0;
    std::string accountId_, name_;
    bool signingIn_ = false;
    std::vector<Then> afterSignIn_;
    int signIns_ = 0;

    std::deque<Waiting> outbox_;
    std::vector<std::string> delivered_;
    std::vector<std::pair<std::string, std::string>> refused_;
    bool sending_ = false;
    double retryIn_ = 0;  // seconds before the next try; 0: none waits

    bool ticketsAsked_ = false, fetchingTicket_ = false;
    double ticketRetryIn_ = 0;
    int ticketFailures_ = 0;
    std::optional<RunTicket> nextTicket_, sceneTicket_;
    int ticketsFetched_ = 0;
};

// The provider a configuration asks for: `name` ("auto" or empty: "online" when an address is
// configured, else "local"), as the factory resolves it.
std::string ResolveProvider(const std::string& name, const Config& config);

// The server's address from the configuration, checked: http:// or https://, a host, no spaces;
// a trailing '/' dropped. Empty with why when it cannot be one.
std::string ServerUrl(const std::string& text, std::string& error);

}  // namespace rw
