// What the server keeps: accounts, sessions, run tickets, runs with their replays, and the boards'
// best entries. One interface, so the embedded SQLite file can give way to a database server and a
// ranking store without the request handlers noticing. Every call is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rw::server {

struct Account {
    std::int64_t id = 0;
    std::string deviceId;
    std::string secretHash;  // crypto_pwhash's string: algorithm, cost and salt with the hash
    std::string name;
    std::int64_t createdAt = 0;
};

struct Ticket {
    std::string id;
    std::int64_t accountId = 0;
    std::uint64_t seed = 0;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
};

enum class RunStatus { Pending, Verified, Rejected };
const char* RunStatusName(RunStatus status);

struct Run {
    std::int64_t id = 0;
    std::int64_t accountId = 0;
    std::string board;
    std::uint64_t seed = 0;
    bool offline = false;
    std::string ticketId;  // empty for an offline run
    RunStatus status = RunStatus::Pending;
    std::string reason;                 // why it was rejected
    std::int64_t score = 0, coins = 0;  // the server's own, once verified
    double runSeconds = 0;
    std::int64_t receivedAt = 0;
    std::int64_t week = 0;  // the Monday (days since 1970-01-01) of the week it arrived in
};

// One player's line on a board.
struct Entry {
    std::int64_t rank = 0;
    std::int64_t accountId = 0;
    std::string name;
    std::int64_t score = 0, coins = 0;
    std::int64_t runId = 0;  // the run that set it; ties go to the lower (earlier) one
    bool offline = false;
};

// Where a page of a board starts: just after this score and run.
struct BoardCursor {
    std::int64_t score = 0;
    std::int64_t runId = 0;
    std::int64_t rank = 0;  // of that entry
};

// The all-time board is period 0; a weekly board is its Monday's day number.
inline constexpr std::int64_t kAllTime = 0;

// A call that failed for a reason the caller cannot mend (disk full, file damaged).
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached just now. Nothing of the call took effect; the same call may
// succeed later, on a connection made again by itself once the database is back.
class StorageUnavailable : public StorageError {
public:
    using StorageError::StorageError;
};

// Why a new run was not stored.
enum class NewRunRefusal { None, TicketUnknown, TicketUsed, SeedUsed, Duplicate };

class Storage {
public:
    virtual ~Storage() = default;

    // Accounts. CreateAccount fails (nullopt) when the device is already known.
    virtual std::optional<Account> FindAccountByDevice(std::string_view deviceId) = 0;
    virtual std::optional<Account> FindAccount(std::int64_t id) = 0;
    virtual std::optional<Account> CreateAccount(std::string_view deviceId,
                                                 std::string_view secretHash, std::string_view name,
                                                 std::int64_t now) = 0;
    virtual bool RenameAccount(std::int64_t id, std::string_view name) = 0;
    // The account, its sessions, tickets, runs, replays and board entries. False when unknown.
    virtual bool DeleteAccount(std::int64_t id) = 0;

    // Sessions, keyed by a hash of the token (the token itself is never stored). Adding one
    // drops the account's sessions that expired by `now`; the others stay good.
    virtual void AddSession(std::string_view tokenHash, std::int64_t accountId,
                            std::int64_t expiresAt, std::int64_t now) = 0;
    // The account and expiry of a session, if the hash is known.
    virtual std::optional<std::pair<std::int64_t, std::int64_t>> FindSession(
        std::string_view tokenHash) = 0;

    virtual void AddTicket(const Ticket& ticket) = 0;

    // Stores a run, pending verification, marking its ticket used in the same step. A ticketed run
    // needs its ticket unused and of its account; an offline run a seed its account never sent.
    // A replay the account already sent is a duplicate: `existing` names that run.
    virtual NewRunRefusal AddRun(Run& run, std::string_view replay, std::string_view replayHash,
                                 std::int64_t& existing) = 0;
    virtual std::optional<Run> FindRun(std::int64_t id) = 0;
    virtual std::optional<std::string> RunReplay(std::int64_t id) = 0;
    // The runs still waiting for a verdict (after a restart), oldest first.
    virtual std::vector<std::int64_t> PendingRuns() = 0;
    // The verification queue, shared by every node on one database. Claims up to `max` runs
    // still waiting for a verdict, oldest first, that no node holds: never claimed, handed back,
    // or whose holder's lease ran out by `now` (that node died or stalled). They are `node`'s
    // until now + leaseSeconds.
    virtual std::vector<std::int64_t> ClaimRuns(std::string_view node, int max,
                                                std::int64_t leaseSeconds, std::int64_t now) = 0;
    // Hands a run `node` holds back to the queue unfinished, for any node to take at once.
    virtual void ReleaseRun(std::int64_t id, std::string_view node) = 0;
    // Every run `node` holds, as a node starting again under its old name does with the claims
    // of its previous life.
    virtual void ReleaseRuns(std::string_view node) = 0;
    // The verdict; a verified run becomes the account's entry on the board's all-time and weekly
    // views where it beats the one there. Only the first verdict counts: a run verified twice
    // (its lease ran out while a slow verifier still had it) changes nothing the second time.
    // False when the run is gone (its account deleted).
    virtual bool FinishRun(std::int64_t id, RunStatus status, std::string_view reason,
                           std::int64_t score, std::int64_t coins) = 0;

    // Boards. Ranks count from 1.
    virtual std::vector<Entry> Top(std::string_view board, std::int64_t period, int limit,
                                   const std::optional<BoardCursor>& after) = 0;
    virtual std::optional<Entry> EntryOf(std::string_view board, std::int64_t period,
                                         std::int64_t accountId) = 0;
    // Up to `span` entries on each side of the account's, with it, in rank order.
    virtual std::vector<Entry> Around(std::string_view board, std::int64_t period,
                                      std::int64_t accountId, int span) = 0;
    virtual std::int64_t Players(std::string_view board, std::int64_t period) = 0;
    // A player's place as the board screen shows it: Around, and the view's player count. A
    // store that can read both in one step overrides this, so the count is the one the ranks
    // were read against and a remote store is asked once.
    struct Standing {
        std::vector<Entry> around;
        std::int64_t players = 0;
    };
    virtual Standing StandingOf(std::string_view board, std::int64_t period, std::int64_t accountId,
                                int span) {
        Standing s;
        s.around = Around(board, period, accountId, span);
        if (!s.around.empty()) s.players = Players(board, period);
        return s;
    }
    // Changes whenever what a board shows may have changed (a verified run, a new name, an
    // account gone), so a page made at one version can be served again until the next.
    virtual std::uint64_t BoardsVersion() const = 0;

    // Why this node cannot serve from its storage just now (unreachable, ranks still being
    // rebuilt), or empty when it can. Asked by readiness probes: keep it cheap.
    virtual std::string NotReadyReason() { return {}; }

    // The verification queue as a whole, every node's: how many runs wait for a verdict, and
    // when the oldest of them arrived. Asked at each metrics scrape; a store with a cheaper way
    // than listing the runs gives its own.
    struct QueueState {
        std::int64_t pending = 0;
        std::optional<std::int64_t> oldestReceivedAt;
    };
    virtual QueueState VerificationQueue() {
        QueueState q;
        const std::vector<std::int64_t> ids = PendingRuns();
        q.pending = static_cast<std::int64_t>(ids.size());
        if (!ids.empty())
            if (const std::optional<Run> run = FindRun(ids.front()))
                q.oldestReceivedAt = run->receivedAt;
        return q;
    }
};

}  // namespace rw::server
