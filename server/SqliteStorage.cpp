/*
 * Keeps accounts, sessions, tickets, runs and board entries in one SQLite file, reached through a
 * fixed pool of connections. A method borrows a connection with a Lease, runs cached statements
 * through Statement, and wraps writes of several steps in a Transaction. Ranks come from in-memory
 * trees, one per board and period, filled from the file at first use and changed under ranksMutex_
 * as a verdict or a deletion commits. Claims on runs live in memory alone. Locks are taken after a
 * connection, and no thread waits for a connection while it holds one.
 */
#include "server/SqliteStorage.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "platform/store/SqliteStatements.h"

namespace rw::server {

namespace {

// "RWSV": told apart from the game's own saved-state files, which carry another id.
constexpr int kApplicationId = 0x52575356;
// WAL lets one connection write at a time; another that wants to write retries for up to 10
// seconds before SQLite reports it busy and the call throws.
constexpr int kBusyTimeoutMs = 10000;
// Sessions found are kept in memory (every signed-in request looks one up); past this many the
// memory starts again empty.
constexpr std::size_t kSessionsKept = 200000;

// A board's order is the score, highest first, then the run, earliest first. rank_key is the
// score negated, so that order is (rank_key, run_id) ascending: one index serves it in both
// directions and row-value comparisons on it are range scans, whatever the ties.
constexpr const char* kSchema = R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY,
  device_id TEXT NOT NULL UNIQUE,
  secret_hash TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE sessions(
  token_hash BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL,
  expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX sessions_account ON sessions(account_id);
CREATE TABLE tickets(
  id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL,
  seed INTEGER NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE INDEX tickets_account ON tickets(account_id);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL,
  board TEXT NOT NULL,
  seed INTEGER NOT NULL,
  offline INTEGER NOT NULL,
  ticket_id TEXT,
  replay_hash BLOB NOT NULL,
  status INTEGER NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  coins INTEGER NOT NULL DEFAULT 0,
  run_seconds REAL NOT NULL,
  received_at INTEGER NOT NULL,
  week INTEGER NOT NULL,
  UNIQUE(account_id, replay_hash));
CREATE INDEX runs_seed ON runs(account_id, seed);
CREATE INDEX runs_pending ON runs(status) WHERE status = 0;
CREATE TABLE replays(run_id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
CREATE TABLE entries(
  board TEXT NOT NULL,
  period INTEGER NOT NULL,
  account_id INTEGER NOT NULL,
  score INTEGER NOT NULL,
  coins INTEGER NOT NULL,
  run_id INTEGER NOT NULL,
  offline INTEGER NOT NULL,
  rank_key INTEGER NOT NULL,
  PRIMARY KEY(board, period, account_id)) WITHOUT ROWID;
CREATE INDEX entries_rank ON entries(board, period, rank_key, run_id);
CREATE TABLE board_counts(
  board TEXT NOT NULL,
  period INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(board, period)) WITHOUT ROWID;
)sql";

// Each file's schema_version is how many of these it has had, in order, each in one transaction.
// The first is the schema every file began with; a later change is a new entry at the end,
// never an edit of one a file may already have.
constexpr const char* kMigrations[] = {kSchema};
// The version a file has once every migration has run, 1 with the single schema above; adding an
// entry to kMigrations raises it.
constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));

// A default string_view has a null pointer, which SQLite would bind as NULL and a NOT NULL column
// would refuse. Pointing at "" binds an empty value instead.
const char* Chars(std::string_view s) {
    return s.data() ? s.data() : "";
}

}  // namespace

const char* RunStatusName(RunStatus status) {
    switch (status) {
        case RunStatus::Pending:
            return "pending";
        case RunStatus::Verified:
            return "verified";
        case RunStatus::Rejected:
            return "rejected";
    }
    // A value outside the enum, such as one cast from a bad number, falls through the switch and
    // is named as pending.
    return "pending";
}

// One SQLite handle with the statements prepared on it. It has no lock of its own: the pool gives
// it to one Lease at a time, and that is what keeps both the handle and the map to a single
// thread.
struct SqliteStorage::Connection {
    sqlite3* db = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements;

    ~Connection() {
        // Statements go before the handle, since sqlite3_close refuses to close one that still has
        // statements and would leave it open.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    void Fail(int rc) const { throw StorageError(SqliteDescribe(db, rc)); }
    void Exec(const char* sql) const {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            // The message is copied before it is freed, because the throw below leaves no later
            // chance to release it.
            std::string why = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            throw StorageError(why);
        }
    }
    // Statements are cached by their text's address: every one is a literal below.
    sqlite3_stmt* Prepare(const char* sql) {
        // Two uses of one text on one connection share a statement, with its bindings and its
        // place among the rows, so the first use must be over before the second begins. A text
        // built at run time needs a fixed address, which is why the joined queries below are
        // static strings.
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) Fail(rc);
        statements.emplace(sql, stmt);
        return stmt;
    }
};

namespace {

using Connection = SqliteStorage::Connection;

// One use of a cached statement: bind, step, read; reset when it goes out of scope.
class Statement {
public:
    // The initialisers run in the order the members are declared, so stmt_ is prepared before use_
    // takes hold of it.
    Statement(Connection& c, const char* sql) : c_(c), stmt_(c.Prepare(sql)), use_(stmt_) {}
    // Parameters are bound from left to right: at_ counts up before each use because SQLite
    // numbers them from 1. An int or bool argument would be ambiguous between the integer and
    // double overloads, hence the explicit std::int64_t at the calls.
    Statement& Bind(std::int64_t v) {
        Check(sqlite3_bind_int64(stmt_, ++at_, v));
        return *this;
    }
    Statement& Bind(std::string_view text) {
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy, so the caller's text
        // must live and stay unchanged until the statement has been stepped. The blob overload has
        // the same condition.
        Check(sqlite3_bind_text(stmt_, ++at_, Chars(text), static_cast<int>(text.size()),
                                SQLITE_STATIC));
        return *this;
    }
    Statement& BindBlob(std::string_view bytes) {
        Check(sqlite3_bind_blob(stmt_, ++at_, Chars(bytes), static_cast<int>(bytes.size()),
                                SQLITE_STATIC));
        return *this;
    }
    Statement& Bind(double v) {
        Check(sqlite3_bind_double(stmt_, ++at_, v));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        // Anything but a row or the end, a busy database or a broken constraint included, throws
        // through Fail. Callers can therefore read false as "no more rows".
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        c_.Fail(rc);
        return false;
    }
    void Run() { Step(); }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    double Real(int col) const { return sqlite3_column_double(stmt_, col); }
    std::string Text(int col) const { return std::string(SqliteColumnText(stmt_, col)); }
    std::string Blob(int col) const {
        // The blob is fetched before its size, the order SQLite advises, so that the size is that
        // of the bytes returned. SQLite gives a null pointer for an empty blob or a NULL, and both
        // become an empty string.
        const void* p = sqlite3_column_blob(stmt_, col);
        const int n = sqlite3_column_bytes(stmt_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }
    // Counts the rows of the connection's latest insert, update or delete, so it has to be read
    // before another such statement runs on the same connection.
    int Changes() const { return sqlite3_changes(c_.db); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) c_.Fail(rc);
    }
    Connection& c_;
    sqlite3_stmt* stmt_;
    SqliteStatementUse use_;
    int at_ = 0;
};

// BEGIN IMMEDIATE takes the write lock at once, so two writers never both read and then find they
// cannot write; a transaction not committed rolls back when its scope ends (on a throw).
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Also reached by an early return, as when AddRun refuses a run. The result is ignored
        // because a destructor has nobody to report it to.
        if (!done_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        // If COMMIT throws, done_ stays false and the destructor still rolls back, so the
        // connection does not return to the pool inside a transaction.
        c_.Exec("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// Reads by position, so a query passed here must select id, device_id, secret_hash, name and
// created_at in that order.
Account ReadAccount(const Statement& s) {
    return Account{s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4)};
}

}  // namespace

// Holds a connection for one scope. It is declared before any Statement or Transaction that uses
// it, so those are destroyed first and the connection goes back reset and outside a transaction. A
// method must not take a second Lease while holding one: with a pool of one it would wait for
// itself.
class SqliteStorage::Lease {
public:
    explicit Lease(SqliteStorage& s) : s_(s), c_(s.Acquire()) {}
    ~Lease() { s_.Release(c_); }
    Connection& operator*() const { return *c_; }

private:
    SqliteStorage& s_;
    Connection* c_;
};

namespace {

// The file's version is SQLite's user_version, its owner the application_id: a new file gets
// both; a file of ours that has no version yet began with the first schema.
bool Migrate(Connection& c, const std::string& path, std::string& error) {
    Statement app(c, "PRAGMA application_id");
    app.Step();
    const std::int64_t appId = app.Int(0);
    Statement ver(c, "PRAGMA user_version");
    ver.Step();
    std::int64_t version = ver.Int(0);
    // A brand-new file has neither id nor version, but so may a database some other program made;
    // having no tables at all is what tells the new one apart.
    if (appId == 0 && version == 0) {
        Statement count(c, "SELECT count(*) FROM sqlite_master");
        count.Step();
        if (count.Int(0) != 0) {
            error = path + " is another program's database, not the server's";
            return false;
        }
    } else if (appId != kApplicationId) {
        error = path + " is another program's database, not the server's";
        return false;
    } else if (version == 0) {
        version = 1;
    }
    if (version > kSchemaVersion) {
        error = path + " has schema version " + std::to_string(version) +
                ", newer than this server's " + std::to_string(kSchemaVersion) +
                ": run a newer server";
        return false;
    }
    // Entry v takes the file from version v to v + 1, so a new file starts with entry 0 and ends
    // at version 1, while a file already at 1 skips the loop.
    for (std::int64_t v = version; v < kSchemaVersion; ++v) {
        c.Exec("BEGIN IMMEDIATE");
        try {
            c.Exec(kMigrations[v]);
            // The id and version are written in the same transaction as the schema change, so an
            // interrupted step leaves the file at its former version and can be run again.
            c.Exec(("PRAGMA application_id=" + std::to_string(kApplicationId) +
                    "; PRAGMA user_version=" + std::to_string(v + 1) + "; COMMIT")
                       .c_str());
        } catch (...) {
            sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    return true;
}

}  // namespace

// Returns null with error set when the file cannot be opened, belongs to something else or cannot
// be migrated; connections opened until then close with the store. At least one connection is made
// even when zero or fewer are asked for.
std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, int connections,
                                                   std::string& error) {
    std::unique_ptr<SqliteStorage> store(new SqliteStorage());
    try {
        for (int i = 0; i < std::max(1, connections); ++i) {
            auto c = std::make_unique<Connection>();
            // NOMUTEX leaves out SQLite's own locking of the handle, which is sound only while one
            // thread at a time uses it; the pool sees to that.
            const int rc = sqlite3_open_v2(
                path.c_str(), &c->db,
                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            // SQLite usually hands back a handle even when opening fails: the message is read from
            // it here, and the Connection's destructor closes it.
            if (rc != SQLITE_OK) {
                error = "cannot open " + path + ": " + SqliteDescribe(c->db, rc);
                return nullptr;
            }
            sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
            // NORMAL in WAL mode: a crash of the process loses nothing committed; a power cut
            // may lose the last commits, never the file.
            c->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF");
            // The first connection brings the schema up to date before the others are opened.
            if (i == 0 && !Migrate(*c, path, error)) return nullptr;
            // all_ owns the connections, while idle_ holds plain pointers to those not lent out.
            store->idle_.push_back(c.get());
            store->all_.push_back(std::move(c));
        }
    } catch (const StorageError& e) {
        error = path + ": " + e.what();
        return nullptr;
    }
    return store;
}

// Defaulted here, where Connection is a complete type and its destructor can be called. Leases
// must have ended by then.
SqliteStorage::~SqliteStorage() = default;

SqliteStorage::Connection* SqliteStorage::Acquire() {
    std::unique_lock lock(mutex_);
    // Waits without a time limit when all connections are lent out, so the size of the pool also
    // bounds how many storage calls run at once.
    freed_.wait(lock, [&] { return !idle_.empty(); });
    Connection* c = idle_.back();
    idle_.pop_back();
    return c;
}

void SqliteStorage::Release(Connection* c) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
    }
    // One connection came back, so one waiter is enough to wake. The lock is already released, so
    // the woken thread need not wait for it.
    freed_.notify_one();
}

std::optional<Account> SqliteStorage::FindAccountByDevice(std::string_view deviceId) {
    Lease c(*this);
    Statement s(*c,
                "SELECT id, device_id, secret_hash, name, created_at FROM accounts WHERE "
                "device_id = ?");
    s.Bind(deviceId);
    if (!s.Step()) return std::nullopt;
    return ReadAccount(s);
}

std::optional<Account> SqliteStorage::FindAccount(std::int64_t id) {
    Lease c(*this);
    Statement s(*c,
                "SELECT id, device_id, secret_hash, name, created_at FROM accounts WHERE id = ?");
    s.Bind(id);
    if (!s.Step()) return std::nullopt;
    return ReadAccount(s);
}

// Gives nothing when the device already has an account. The UNIQUE device_id decides between two
// sign-ups at the same moment: one inserts its row, the other changes none and can then look the
// account up.
std::optional<Account> SqliteStorage::CreateAccount(std::string_view deviceId,
                                                    std::string_view secretHash,
                                                    std::string_view name, std::int64_t now) {
    Lease c(*this);
    Statement s(*c,
                "INSERT INTO accounts(device_id, secret_hash, name, created_at) VALUES(?, ?, ?, ?) "
                "ON CONFLICT(device_id) DO NOTHING");
    s.Bind(deviceId).Bind(secretHash).Bind(name).Bind(now);
    s.Run();
    if (s.Changes() == 0) return std::nullopt;
    // The last row id belongs to the connection, and the lease is still held, so another thread's
    // insert cannot come between.
    return Account{sqlite3_last_insert_rowid((*c).db), std::string(deviceId),
                   std::string(secretHash), std::string(name), now};
}

// True when the account exists, even if the name is the same as before. Entries do not store
// names, they join accounts when read, so no board row has to change.
bool SqliteStorage::RenameAccount(std::int64_t id, std::string_view name) {
    Lease c(*this);
    Statement s(*c, "UPDATE accounts SET name = ? WHERE id = ?");
    s.Bind(name).Bind(id);
    s.Run();
    ++version_;
    return s.Changes() > 0;
}

// Removes the account with all it owns in one transaction, and tells whether the account was
// there. The order matters: replays are found through runs, and the counts and tree keys through
// entries, so these have to be read before the rows they depend on are deleted.
bool SqliteStorage::DeleteAccount(std::int64_t id) {
    Lease c(*this);
    Transaction t(*c);
    bool found = false;
    {
        Statement s(*c, "DELETE FROM accounts WHERE id = ?");
        s.Bind(id).Run();
        found = s.Changes() > 0;
    }
    Statement(*c, "DELETE FROM sessions WHERE account_id = ?").Bind(id).Run();
    Statement(*c, "DELETE FROM tickets WHERE account_id = ?").Bind(id).Run();
    Statement(*c, "DELETE FROM replays WHERE run_id IN (SELECT id FROM runs WHERE account_id = ?)")
        .Bind(id)
        .Run();
    Statement(*c, "DELETE FROM runs WHERE account_id = ?").Bind(id).Run();
    // The primary key allows an account one entry per board and period, so each view it stands in
    // loses exactly one player.
    Statement(*c,
              "UPDATE board_counts SET players = players - 1 WHERE (board, period) IN (SELECT "
              "board, period FROM entries WHERE account_id = ?)")
        .Bind(id)
        .Run();
    // Remembers where the account stood in each view; once its entries are deleted these keys
    // could not be found again.
    std::vector<std::pair<View, RankKey>> gone;
    {
        Statement s(*c, "SELECT board, period, rank_key, run_id FROM entries WHERE account_id = ?");
        s.Bind(id);
        while (s.Step()) gone.push_back({View{s.Text(0), s.Int(1)}, RankKey{s.Int(2), s.Int(3)}});
    }
    Statement(*c, "DELETE FROM entries WHERE account_id = ?").Bind(id).Run();
    // Taken before the commit and held until the keys are gone, so a reader of the trees meets
    // them before or after the whole change. If the commit throws, the trees have not been
    // touched.
    std::unique_lock ranks(ranksMutex_);
    t.Commit();
    for (const auto& [view, key] : gone) Forget(view, key);
    {
        // Whichever were the account's: a deleted account's sessions must stop at once.
        std::lock_guard lock(sessionsMutex_);
        sessions_.clear();
    }
    ++version_;
    return found;
}

// The new session is written to the file alone; FindSession brings it into memory at its first
// use. A token hash already stored breaks the primary key, and the throw also undoes the deletion.
void SqliteStorage::AddSession(std::string_view tokenHash, std::int64_t accountId,
                               std::int64_t expiresAt, std::int64_t now) {
    Lease c(*this);
    // Expired sessions of the account go as it signs in again, so the table does not grow
    // with every sign-in of a long-lived device.
    Transaction t(*c);
    Statement(*c, "DELETE FROM sessions WHERE account_id = ? AND expires_at <= ?")
        .Bind(accountId)
        .Bind(now)
        .Run();
    Statement(*c, "INSERT INTO sessions(token_hash, account_id, expires_at) VALUES(?, ?, ?)")
        .BindBlob(tokenHash)
        .Bind(accountId)
        .Bind(expiresAt)
        .Run();
    t.Commit();
}

// Returns the account and the expiry without comparing that expiry with the time, so an expired
// session can be returned and the caller has to check it. Tokens not found are not remembered and
// go to the file again each time.
std::optional<std::pair<std::int64_t, std::int64_t>> SqliteStorage::FindSession(
    std::string_view tokenHash) {
    const std::string key(tokenHash);
    {
        std::lock_guard lock(sessionsMutex_);
        const auto it = sessions_.find(key);
        if (it != sessions_.end()) return it->second;
    }
    Lease c(*this);
    Statement s(*c, "SELECT account_id, expires_at FROM sessions WHERE token_hash = ?");
    s.BindBlob(tokenHash);
    if (!s.Step()) return std::nullopt;
    const std::pair session{s.Int(0), s.Int(1)};
    std::lock_guard lock(sessionsMutex_);
    // Dropping the whole map costs no more than fresh reads from the file. If two threads looked
    // up one token together, the second emplace changes nothing.
    if (sessions_.size() >= kSessionsKept) sessions_.clear();
    sessions_.emplace(key, session);
    return session;
}

// Seeds are unsigned but SQLite's integers are signed, so the bits are stored as they are: 2^64 -
// 1 is kept as -1, and the cast in FindRun turns it back. Comparing seeds for equality works the
// same on the stored form.
void SqliteStorage::AddTicket(const Ticket& ticket) {
    Lease c(*this);
    Statement(*c,
              "INSERT INTO tickets(id, account_id, seed, issued_at, expires_at) VALUES(?, ?, ?, "
              "?, ?)")
        .Bind(ticket.id)
        .Bind(ticket.accountId)
        .Bind(static_cast<std::int64_t>(ticket.seed))
        .Bind(ticket.issuedAt)
        .Bind(ticket.expiresAt)
        .Run();
}

// Checks and stores a run under one write lock, so two uploads cannot both pass with the same
// ticket or seed. A refusal leaves the file unchanged; run.id is set when the run is inserted, and
// existing only for a duplicate.
NewRunRefusal SqliteStorage::AddRun(Run& run, std::string_view replay, std::string_view replayHash,
                                    std::int64_t& existing) {
    Lease c(*this);
    Transaction t(*c);
    {
        // Looked for before the ticket: a client that sends the same replay again, having missed
        // the first answer, would otherwise be told its ticket is used instead of getting the
        // run's id.
        Statement s(*c, "SELECT id FROM runs WHERE account_id = ? AND replay_hash = ?");
        s.Bind(run.accountId).BindBlob(replayHash);
        if (s.Step()) {
            existing = s.Int(0);
            return NewRunRefusal::Duplicate;
        }
    }
    if (!run.offline) {
        Statement s(*c, "SELECT used FROM tickets WHERE id = ? AND account_id = ?");
        s.Bind(run.ticketId).Bind(run.accountId);
        if (!s.Step()) return NewRunRefusal::TicketUnknown;
        if (s.Int(0) != 0) return NewRunRefusal::TicketUsed;
    }
    {
        // Applies to offline runs as well as ticketed ones and to every board: an account gets one
        // run for each seed.
        Statement s(*c, "SELECT 1 FROM runs WHERE account_id = ? AND seed = ?");
        s.Bind(run.accountId).Bind(static_cast<std::int64_t>(run.seed));
        if (s.Step()) return NewRunRefusal::SeedUsed;
    }
    Statement(*c,
              "INSERT INTO runs(account_id, board, seed, offline, ticket_id, replay_hash, status, "
              "run_seconds, received_at, week) VALUES(?, ?, ?, ?, ?, ?, 0, ?, ?, ?)")
        .Bind(run.accountId)
        .Bind(run.board)
        .Bind(static_cast<std::int64_t>(run.seed))
        .Bind(std::int64_t{run.offline})
        .Bind(run.ticketId)
        .BindBlob(replayHash)
        .Bind(run.runSeconds)
        .Bind(run.receivedAt)
        .Bind(run.week)
        .Run();
    run.id = sqlite3_last_insert_rowid((*c).db);
    Statement(*c, "INSERT INTO replays(run_id, bytes) VALUES(?, ?)")
        .Bind(run.id)
        .BindBlob(replay)
        .Run();
    // Spent in the same transaction that stores the run, so a ticket is never lost to a run that
    // was not kept, nor left open for a second one.
    if (!run.offline)
        Statement(*c, "UPDATE tickets SET used = 1 WHERE id = ?").Bind(run.ticketId).Run();
    t.Commit();
    return NewRunRefusal::None;
}

std::optional<Run> SqliteStorage::FindRun(std::int64_t id) {
    Lease c(*this);
    Statement s(*c,
                "SELECT id, account_id, board, seed, offline, ifnull(ticket_id, ''), status, "
                "reason, score, coins, run_seconds, received_at, week FROM runs WHERE id = ?");
    s.Bind(id);
    if (!s.Step()) return std::nullopt;
    Run r;
    r.id = s.Int(0);
    r.accountId = s.Int(1);
    r.board = s.Text(2);
    r.seed = static_cast<std::uint64_t>(s.Int(3));
    r.offline = s.Int(4) != 0;
    r.ticketId = s.Text(5);
    // Clamped so that the cast stays within the enum whatever the file holds: a stored 7 is read
    // as 2.
    r.status = static_cast<RunStatus>(std::clamp<std::int64_t>(s.Int(6), 0, 2));
    r.reason = s.Text(7);
    r.score = s.Int(8);
    r.coins = s.Int(9);
    r.runSeconds = s.Real(10);
    r.receivedAt = s.Int(11);
    r.week = s.Int(12);
    return r;
}

// Nothing means there is no replay row; a stored replay of zero bytes comes back as an empty
// string instead.
std::optional<std::string> SqliteStorage::RunReplay(std::int64_t id) {
    Lease c(*this);
    Statement s(*c, "SELECT bytes FROM replays WHERE run_id = ?");
    s.Bind(id);
    if (!s.Step()) return std::nullopt;
    return s.Blob(0);
}

std::vector<std::int64_t> SqliteStorage::PendingRuns() {
    Lease c(*this);
    // Lists every run without a verdict, oldest first, whether or not a node has claimed it. The
    // condition is the one the runs_pending index is built on, so finished runs need not be looked
    // through.
    Statement s(*c, "SELECT id FROM runs WHERE status = 0 ORDER BY id");
    std::vector<std::int64_t> out;
    while (s.Step()) out.push_back(s.Int(0));
    return out;
}

// Records a run's verdict and, if it is verified, enters it on the all-time board and its week's.
// False means the run does not exist, as when its account was deleted during verification. A run
// that already has a verdict gives true and changes nothing, so finishing twice is harmless.
bool SqliteStorage::FinishRun(std::int64_t id, RunStatus status, std::string_view reason,
                              std::int64_t score, std::int64_t coins) {
    Lease c(*this);
    Transaction t(*c);
    std::int64_t account = 0, week = 0, offline = 0;
    std::string board;
    {
        Statement s(*c, "SELECT account_id, board, week, offline, status FROM runs WHERE id = ?");
        s.Bind(id);
        if (!s.Step()) {
            Unclaim(id);
            return false;
        }
        account = s.Int(0);
        board = s.Text(1);
        week = s.Int(2);
        offline = s.Int(3);
        if (s.Int(4) != static_cast<std::int64_t>(RunStatus::Pending)) {
            Unclaim(id);
            return true;  // verified before: the first verdict stands
        }
    }
    Statement(*c, "UPDATE runs SET status = ?, reason = ?, score = ?, coins = ? WHERE id = ?")
        .Bind(static_cast<std::int64_t>(status))
        .Bind(reason)
        .Bind(score)
        .Bind(coins)
        .Bind(id)
        .Run();
    // What the trees must do after the commit: for each period the entry's old key, or no key when
    // the account is new to that view. It is gathered before the upsert, which overwrites the old
    // key.
    std::vector<std::pair<std::int64_t, std::optional<RankKey>>> moved;
    if (status == RunStatus::Verified) {
        for (const std::int64_t period : {kAllTime, week}) {
            Statement known(*c,
                            "SELECT score, rank_key, run_id FROM entries WHERE board = ? AND "
                            "period = ? AND account_id = ?");
            known.Bind(board).Bind(period).Bind(account);
            if (known.Step()) {
                // The same test as the upsert's WHERE below, and the two must change together or
                // the trees would part from the file. With 500 points from run 7 on the board, run
                // 12 with 500 changes nothing, while run 5 with 500 takes the place.
                if (known.Int(0) < score || (known.Int(0) == score && id < known.Int(2)))
                    moved.emplace_back(period, RankKey{known.Int(1), known.Int(2)});
            } else {
                moved.emplace_back(period, std::nullopt);
                // A row is counted only when the account had no entry in this view, which keeps
                // players equal to the number of entries; an improved score leaves it alone.
                Statement(*c,
                          "INSERT INTO board_counts(board, period, players) VALUES(?, ?, 1) ON "
                          "CONFLICT(board, period) DO UPDATE SET players = players + 1")
                    .Bind(board)
                    .Bind(period)
                    .Run();
            }
            // A lower score never replaces a higher one, nor an equal one the earlier run's; an
            // earlier run verified after a later one of the same score takes its place.
            Statement(*c,
                      "INSERT INTO entries(board, period, account_id, score, coins, run_id, "
                      "offline, rank_key) VALUES(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(board, "
                      "period, account_id) DO UPDATE SET score = excluded.score, coins = "
                      "excluded.coins, run_id = excluded.run_id, offline = excluded.offline, "
                      "rank_key = excluded.rank_key WHERE excluded.score > entries.score OR "
                      "(excluded.score = entries.score AND excluded.run_id < entries.run_id)")
                .Bind(board)
                .Bind(period)
                .Bind(account)
                .Bind(score)
                .Bind(coins)
                .Bind(id)
                .Bind(offline)
                .Bind(-score)
                .Run();
        }
    }
    // The ranks lock is taken before the commit lets the next writer in, so the trees change in
    // the order the file does.
    std::unique_lock ranks(ranksMutex_);
    t.Commit();
    // The key mirrors the rank_key and run_id columns just written: 500 points by run 12 become
    // {-500, 12}.
    for (const auto& [period, was] : moved) Reorder({board, period}, was, RankKey{-score, id});
    ranks.unlock();
    // The claim goes after the commit. Dropped earlier, it would let ClaimRuns hand out the run
    // again while the file still shows it as pending.
    Unclaim(id);
    if (status == RunStatus::Verified) ++version_;
    return true;
}

// Gives a node up to max pending runs, oldest first, and marks them as its own until the lease
// ends. It may return fewer than max even with more runs waiting, if other callers claim some
// between the two looks at claims_.
std::vector<std::int64_t> SqliteStorage::ClaimRuns(std::string_view node, int max,
                                                   std::int64_t leaseSeconds, std::int64_t now) {
    // Also keeps a negative number from reaching LIMIT, where SQLite takes it to mean no limit.
    if (max <= 0) return {};
    // The claims' lock is never held while waiting for a connection: a finishing verifier holds
    // its connection while it takes that lock.
    std::size_t held = 0;
    {
        std::lock_guard claims(claimsMutex_);
        held = claims_.size();
    }
    // The runs held are the only ones to skip, so this many more than asked is enough.
    std::vector<std::int64_t> waiting;
    {
        Lease c(*this);
        Statement s(*c, "SELECT id FROM runs WHERE status = 0 ORDER BY id LIMIT ?");
        // With 3 claims held and 2 runs wanted it reads 5 ids: even if the 3 claimed ones come
        // first, 2 are left to hand out.
        s.Bind(static_cast<std::int64_t>(held) + max);
        while (s.Step()) waiting.push_back(s.Int(0));
    }
    std::lock_guard claims(claimsMutex_);
    std::vector<std::int64_t> out;
    for (const std::int64_t id : waiting) {
        if (static_cast<int>(out.size()) == max) break;
        const auto it = claims_.find(id);
        // A live claim is skipped even when it is the asking node's own. A lease of 30 seconds
        // taken at 1000 ends at 1030, and from that second on the run may be claimed again.
        if (it != claims_.end() && it->second.second > now) continue;
        claims_[id] = {std::string(node), now + leaseSeconds};
        out.push_back(id);
    }
    return out;
}

void SqliteStorage::ReleaseRun(std::int64_t id, std::string_view node) {
    std::lock_guard claims(claimsMutex_);
    const auto it = claims_.find(id);
    // The name is compared because the lease may have run out and another node may hold the run by
    // now; its claim must stay.
    if (it != claims_.end() && it->second.first == node) claims_.erase(it);
}

void SqliteStorage::ReleaseRuns(std::string_view node) {
    std::lock_guard claims(claimsMutex_);
    std::erase_if(claims_, [&](const auto& claim) { return claim.second.first == node; });
}

void SqliteStorage::Unclaim(std::int64_t id) {
    std::lock_guard claims(claimsMutex_);
    // Erases the claim whoever holds it, since a run that is finished or gone has nothing left to
    // claim.
    claims_.erase(id);
}

namespace {

// Used with entries as e and accounts as a, and read by position in ReadEntry, so the two must
// change together. The ifnull covers an entry whose account row the LEFT JOIN does not find.
constexpr const char* kEntryColumns =
    "e.account_id, ifnull(a.name, ''), e.score, e.coins, e.run_id, e.offline";

// The rank is not stored in the file, since one new score can shift many of them; the caller works
// it out and passes it in.
Entry ReadEntry(const Statement& s, std::int64_t rank) {
    return Entry{rank, s.Int(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4), s.Int(5) != 0};
}

}  // namespace

// Reads a page that begins just after the cursor instead of skipping rows, so a late page costs no
// more than the first. After rank 20 with 500 points by run 7 it reads keys above (-500, 7) and
// numbers them from 21. The ranks count on from the cursor's and are not checked against the tree.
std::vector<Entry> SqliteStorage::Top(std::string_view board, std::int64_t period, int limit,
                                      const std::optional<BoardCursor>& after) {
    Lease c(*this);
    std::vector<Entry> out;
    // Static, so that the text keeps one address and the connection's statement cache finds it
    // again.
    static const std::string first =
        std::string("SELECT ") + kEntryColumns +
        " FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = ? AND "
        "e.period = ? ORDER BY e.rank_key, e.run_id LIMIT ?";
    static const std::string next =
        std::string("SELECT ") + kEntryColumns +
        " FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = ? AND "
        "e.period = ? AND (e.rank_key, e.run_id) > (?, ?) ORDER BY e.rank_key, e.run_id LIMIT ?";
    Statement s(*c, after ? next.c_str() : first.c_str());
    s.Bind(board).Bind(period);
    if (after) s.Bind(-after->score).Bind(after->runId);
    s.Bind(std::int64_t{limit});
    const std::int64_t base = after ? after->rank : 0;
    while (s.Step()) out.push_back(ReadEntry(s, base + static_cast<std::int64_t>(out.size()) + 1));
    return out;
}

std::optional<Entry> SqliteStorage::EntryOf(std::string_view board, std::int64_t period,
                                            std::int64_t accountId) {
    Lease c(*this);
    static const std::string mine =
        std::string("SELECT ") + kEntryColumns +
        " FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = ? AND "
        "e.period = ? AND e.account_id = ?";
    Statement s(*c, mine.c_str());
    s.Bind(board).Bind(period).Bind(accountId);
    if (!s.Step()) return std::nullopt;
    Entry e = ReadEntry(s, 0);
    // The tree is read after the row, so the board may have moved in between; the rank then tells
    // where this key stands in the tree now.
    e.rank = RankOf(*c, {std::string(board), period}, RankKey{-e.score, e.runId});
    return e;
}

// Returns the player's entry with up to span entries on either side, or nothing if the player has
// none. EntryOf gives back its connection before a second one is taken below, so this also works
// with a pool of one.
std::vector<Entry> SqliteStorage::Around(std::string_view board, std::int64_t period,
                                         std::int64_t accountId, int span) {
    const std::optional<Entry> me = EntryOf(board, period, accountId);
    if (!me) return {};
    // The rank tree names the entry `span` places above; one range read from there gives them
    // all, the player's own among them.
    const View view{std::string(board), period};
    // A position counted from 0. At rank 10 with span 3 it is 6, the entry ranked 7; at rank 2 it
    // would be -2 and is held at 0, the top.
    std::int64_t first = std::max<std::int64_t>(0, me->rank - 1 - span);
    RankKey from{-me->score, me->runId};
    {
        std::shared_lock lock(ranksMutex_);
        const auto it = ranks_.find(view);
        if (it != ranks_.end() && first < static_cast<std::int64_t>(it->second.size())) {
            from = *it->second.find_by_order(static_cast<std::size_t>(first));
        } else {
            // The view is not loaded, or has shrunk below that position since the rank was read.
            // The range then starts at the player's own key, and the entries above are left out.
            first = me->rank - 1;
        }
    }
    // Taken once the ranks lock is released: a writer holds its connection while it waits for that
    // lock, so waiting here with the lock held could leave both stuck.
    Lease c(*this);
    static const std::string sql =
        std::string("SELECT ") + kEntryColumns +
        " FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = ? AND "
        "e.period = ? AND (e.rank_key, e.run_id) >= (?, ?) ORDER BY e.rank_key, e.run_id LIMIT ?";
    Statement s(*c, sql.c_str());
    // The limit takes in those above, the player and those below: rank 10 from position 6 with
    // span 3 gives 10 - 6 + 3 = 7 rows, ranks 7 to 13. Near the top, rank 2 gives 2 - 0 + 3 = 5
    // rows, ranks 1 to 5.
    s.Bind(board)
        .Bind(period)
        .Bind(from.first)
        .Bind(from.second)
        .Bind(me->rank - first + static_cast<std::int64_t>(span));
    std::vector<Entry> out;
    while (s.Step()) out.push_back(ReadEntry(s, first + static_cast<std::int64_t>(out.size()) + 1));
    return out;
}

// The rank is one more than the number of keys below this one. Among {-900, 4}, {-500, 7} and
// {-500, 9} the last has two below it and ranks 3. The key itself need not be in the tree. The
// caller must not hold ranksMutex_.
std::int64_t SqliteStorage::RankOf(Connection& c, const View& view, const RankKey& key) {
    {
        std::shared_lock lock(ranksMutex_);
        const auto it = ranks_.find(view);
        if (it != ranks_.end()) return static_cast<std::int64_t>(it->second.order_of_key(key)) + 1;
    }
    std::unique_lock lock(ranksMutex_);
    // Another thread may have loaded the view between the shared lock and this one; try_emplace
    // then finds it and nothing is read twice.
    auto [it, fresh] = ranks_.try_emplace(view);
    if (fresh) {
        try {
            // The caller's connection: waiting for the pool here, under the lock, could wait
            // for a writer that waits for the lock.
            Statement s(c, "SELECT rank_key, run_id FROM entries WHERE board = ? AND period = ?");
            s.Bind(view.first).Bind(view.second);
            while (s.Step()) it->second.insert({s.Int(0), s.Int(1)});
        } catch (...) {
            // A tree left half filled would pass for a loaded one at the next call and give wrong
            // ranks, so it is removed before the error goes on.
            ranks_.erase(it);
            throw;
        }
    }
    return static_cast<std::int64_t>(it->second.order_of_key(key)) + 1;
}

// The caller must hold ranksMutex_ exclusively, as FinishRun does.
void SqliteStorage::Reorder(const View& view, const std::optional<RankKey>& was,
                            const RankKey& now) {
    const auto it = ranks_.find(view);
    if (it == ranks_.end()) return;  // not loaded yet: its first use reads the file
    // A better score is a different key, so inserting it does not replace the old one; left in,
    // the account would be counted twice in ranks and in Players.
    if (was) it->second.erase(*was);
    it->second.insert(now);
}

// Needs ranksMutex_ held exclusively, as DeleteAccount does. A view that is not loaded has no key
// to drop.
void SqliteStorage::Forget(const View& view, const RankKey& key) {
    const auto it = ranks_.find(view);
    if (it != ranks_.end()) it->second.erase(key);
}

// Takes the size of the tree if the view is loaded, otherwise the kept count, so neither way goes
// through the entries. It does not load the view, and a board nobody has entered gives 0.
std::int64_t SqliteStorage::Players(std::string_view board, std::int64_t period) {
    {
        std::shared_lock lock(ranksMutex_);
        const auto it = ranks_.find(View{std::string(board), period});
        if (it != ranks_.end()) return static_cast<std::int64_t>(it->second.size());
    }
    Lease c(*this);
    Statement s(*c, "SELECT players FROM board_counts WHERE board = ? AND period = ?");
    s.Bind(board).Bind(period);
    return s.Step() ? s.Int(0) : 0;
}

}  // namespace rw::server
