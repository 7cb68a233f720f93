// The store for many server nodes on one PostgreSQL database: every node reads and writes the same
// accounts, runs, boards and verification queue, and none keeps state another could miss. Calls
// made while the database cannot be reached throw StorageUnavailable; the connections are made
// again by themselves on the next calls once it is back.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Storage.h"

namespace rw::server {

class PostgresStorage final : public Storage {
public:
    // Connects (libpq's connection string), brings the schema up to this server's version and
    // keeps up to `connections` connections open. Null with why when it cannot be used,
    // including a database of a newer schema than this server knows.
    static std::unique_ptr<PostgresStorage> Open(const std::string& conninfo, int connections,
                                                 std::string& error);
    ~PostgresStorage() override;

    // Where a connection string points (host, port, database), without its password or
    // anything else: what a log line may show of it.
    static std::string Describe(const std::string& conninfo);
    // The schema version this server knows; a database at a higher one is refused.
    static int SchemaVersion();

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
    std::uint64_t BoardsVersion() const override;

    struct Connection;
    class Lease;

private:
    PostgresStorage() = default;
    Connection* Acquire();
    void Release(Connection* c);
    void Changed();

    std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> all_;  // made as they are first needed, up to max_
    std::vector<Connection*> idle_;
    std::size_t max_ = 1;
    // What boards show changes on any node: each change takes a number from one database
    // sequence. Its last value is read now and then (not on every page), and this node's own
    // changes count at once.
    std::atomic<std::uint64_t> local_{0};
    mutable std::atomic<std::uint64_t> shared_{0};
    mutable std::atomic<std::int64_t> sharedReadAt_{0};
    mutable std::mutex sharedMutex_;
};

}  // namespace rw::server
