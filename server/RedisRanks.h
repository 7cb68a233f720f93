// The boards in Redis, over any durable store. Each board view (all-time, and one per week) is a
// sorted set with one member per account, its best kept by ZADD GT; a hash beside it holds each
// entry's run, score, coins and offline mark, and one hash the players' names. Everything else,
// and every write first, goes to the inner store: Redis holds nothing it cannot rebuild from it.
//
// A view is read from Redis only while its "built" marker is there. Where it is missing (Redis
// emptied or restarted, a week expired) reads go to the inner store at once and the view is
// rebuilt in the background, by one node at a time (a lock key with an expiry). Sessions are kept
// in Redis as a cache of the inner store's, so a Redis emptied signs nobody out.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/Storage.h"

namespace rw::server {

class RedisClient;

struct RedisRanksSettings {
    std::vector<std::string> boards;  // whose views are checked at start and kept in Redis
    // A week's keys expire this long after the week ends; older weeks are read from the inner
    // store only.
    std::int64_t weekKeptSeconds = 21 * 86400;
    int rebuildPage = 1000;
    // A run marked as being ranked this long ago and still marked is taken to have lost its node
    // between the store's commit and Redis's writes; any node ranks it again from the store.
    std::int64_t unfinishedSeconds = 10;
    std::function<std::int64_t()> now;  // Unix seconds; the system clock when empty
};

class RedisRanks final : public Storage {
public:
    RedisRanks(Storage& inner, RedisClient& redis, RedisRanksSettings settings);
    ~RedisRanks() override;
    RedisRanks(const RedisRanks&) = delete;
    RedisRanks& operator=(const RedisRanks&) = delete;

    std::optional<Account> FindAccountByDevice(std::string_view deviceId) override;
    std::optional<Account> FindAccount(std::int64_t id) override;
    std::optional<Account> CreateAccount(std::string_view deviceId, std::string_view secretHash,
                                         std::string_view name, std::int64_t now) override;
    bool RenameAccount(std::int64_t id, std::string_view name) override;
    bool DeleteAccount(std::int64_t id) override;
    void AddSession(std::string_view tokenHash, std::int64_t accountId, std::int64_t expiresAt,
                    std::int64_t now) override;
    std::optional<std::pair<std::int64_t, std::int64_t>> FindSession(
        std::string_view tokenHash) override;
    void AddTicket(const Ticket& ticket) override;
    NewRunRefusal AddRun(Run& run, std::string_view replay, std::string_view replayHash,
                         std::int64_t& existing) override;
    std::optional<Run> FindRun(std::int64_t id) override;
    std::optional<std::string> RunReplay(std::int64_t id) override;
    std::vector<std::int64_t> PendingRuns() override;
    std::vector<std::int64_t> ClaimRuns(std::string_view node, int max, std::int64_t leaseSeconds,
                                        std::int64_t now) override;
    void ReleaseRun(std::int64_t id, std::string_view node) override;
    void ReleaseRuns(std::string_view node) override;
    bool FinishRun(std::int64_t id, RunStatus status, std::string_view reason, std::int64_t score,
                   std::int64_t coins) override;
    std::vector<Entry> Top(std::string_view board, std::int64_t period, int limit,
                           const std::optional<BoardCursor>& after) override;
    std::optional<Entry> EntryOf(std::string_view board, std::int64_t period,
                                 std::int64_t accountId) override;
    std::vector<Entry> Around(std::string_view board, std::int64_t period, std::int64_t accountId,
                              int span) override;
    std::int64_t Players(std::string_view board, std::int64_t period) override;
    Standing StandingOf(std::string_view board, std::int64_t period, std::int64_t accountId,
                        int span) override;
    std::uint64_t BoardsVersion() const override;
    // The store beneath decides: while Redis is away reads go to the store, so Redis alone
    // never makes a node unready.
    std::string NotReadyReason() override;

    // Looks at the configured boards' all-time, this week's and last week's views now: a view
    // Redis lacks, or holds with another count of players than the inner store, is queued for a
    // rebuild. Done at start.
    void CheckViews();
    // Until no rebuild or repair is queued or running here.
    void WaitUntilSettled();
    // Ranks again, from the inner store, the runs whose ranking in Redis some node began but
    // never finished (it died between the two); the number put right. Done now and then by the
    // worker; public for tests.
    int RankUnfinished();

    // Where reads were answered from, for tests and metrics.
    struct Counts {
        std::uint64_t fromRedis = 0, fromInner = 0, rebuilds = 0;
    };
    Counts counts() const;

    // The sorted-set score of an entry: its order (score highest first, then run earliest first)
    // as the bits of a positive double, whose order is theirs. Exact for scores below 2^26 and
    // run ids below 2^36; see the .cpp.
    static double OrderKey(std::int64_t score, std::int64_t runId);

private:
    using View = std::pair<std::string, std::int64_t>;
    // What must be put right in Redis once it answers again, read afresh from the inner store.
    struct Repair {
        enum class Kind { Entry, Name, Sessions } kind;
        std::string board;
        std::int64_t period = 0;
        std::int64_t account = 0;
        auto operator<=>(const Repair&) const = default;
    };

    std::int64_t Now() const;
    bool Kept(std::int64_t period) const;
    std::int64_t ExpireAt(std::int64_t period) const;
    // `name`, when given, is kept unless Redis has one already (a rename's, newer).
    void WriteEntry(const View& view, std::int64_t account, const Entry& e,
                    std::string_view name = {});
    void SyncEntry(const Repair& r);
    // The configured boards' all-time, this week's and last week's views.
    std::vector<View> StandardViews() const;
    void Queue(const View& view);
    void Later(Repair r);
    // Redis failed to answer: it is left alone a while. Reachable: not failed or the while is
    // over. Answered: it answered again.
    void Unreachable(const char* what, const std::exception& e);
    bool Reachable();
    void Answered();
    void FillNames(std::vector<Entry>& entries, const std::vector<std::string>& names);
    // The account's place read from Redis in one step, or nothing when the store must answer.
    std::optional<Standing> StandingFromRedis(const View& view, std::int64_t accountId, int span);
    void Rebuild(const View& view);
    void Work();

    Storage& inner_;
    RedisClient& redis_;
    RedisRanksSettings settings_;
    std::string node_;  // this node's mark on the rebuild lock

    mutable std::mutex mutex_;
    std::condition_variable wake_, settled_;
    std::set<View> queued_;
    std::set<Repair> repairs_;
    bool busy_ = false, stop_ = false;
    mutable std::atomic<std::uint64_t> unversioned_{0};
    mutable std::mutex versionMutex_;
    mutable std::string lastEpoch_;
    mutable std::uint64_t incarnation_ = 0;
    std::atomic<std::uint64_t> fromRedis_{0}, fromInner_{0}, rebuilds_{0};
    std::atomic<bool> down_{false};
    std::atomic<std::int64_t> downUntil_{0};  // steady clock, milliseconds
    std::thread worker_;
};

}  // namespace rw::server
