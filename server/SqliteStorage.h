// The embedded store: one SQLite file in the data folder, in WAL mode, with a small pool of
// connections so readers never wait for each other and writers queue in SQLite's own lock.
#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Storage.h"

struct sqlite3;

namespace rw::server {

class SqliteStorage final : public Storage {
public:
    // Opens or creates the file and its schema; null with why when it cannot be used, including a
    // file of a newer schema than this server knows.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, int connections,
                                               std::string& error);
    ~SqliteStorage() override;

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
    std::uint64_t BoardsVersion() const override { return version_.load(); }

    struct Connection;

private:
    class Lease;
    // Each board view's order (rank_key, run_id) in a tree that counts its nodes, so a rank is
    // found in logarithmic time rather than by counting the entries ahead. Loaded from the file
    // on first use and kept in step with it after each commit.
    using RankKey = std::pair<std::int64_t, std::int64_t>;
    using RankTree =
        __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, std::less<RankKey>,
                         __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;
    using View = std::pair<std::string, std::int64_t>;
    std::int64_t RankOf(Connection& c, const View& view, const RankKey& key);
    // These two with ranksMutex_ held.
    void Reorder(const View& view, const std::optional<RankKey>& was, const RankKey& now);
    void Forget(const View& view, const RankKey& key);
    void Unclaim(std::int64_t id);
    SqliteStorage() = default;
    Connection* Acquire();
    void Release(Connection* c);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> idle_;
    std::atomic<std::uint64_t> version_{0};
    std::mutex sessionsMutex_;
    std::unordered_map<std::string, std::pair<std::int64_t, std::int64_t>> sessions_;
    // One process owns the file, so the queue's claims live in memory: run id, its node and
    // lease. A restart forgets them, which hands every unfinished run back.
    std::mutex claimsMutex_;
    std::map<std::int64_t, std::pair<std::string, std::int64_t>> claims_;
    std::shared_mutex ranksMutex_;
    std::map<View, RankTree> ranks_;
};

}  // namespace rw::server
