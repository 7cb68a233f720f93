#include "platform/store/SqliteStore.h"

#include <sqlite3.h>

#include <bit>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/store/SqliteFiles.h"
#include "platform/store/SqliteStatements.h"

namespace rw {

namespace {

// Marks the file as ours ("RWAY"), so another program's database is told apart from an old one
// of ours; user_version is the schema version.
constexpr int kApplicationId = 0x52574159;
constexpr int kSchemaVersion = 1;
// Only while opening, before the first frame; a change never waits for a lock.
constexpr int kOpenBusyTimeoutMs = 2000;
// How often the writer thread tries a locked file again, and how long a clean exit waits for it.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);
constexpr auto kFinalFlush = std::chrono::seconds(3);

constexpr SqliteTable kTables[] = {{"prefs", "key(pk),kind,value"}};
constexpr SqliteFileKind kFileKind{"saved-state", kApplicationId, kSchemaVersion, kTables};

// Kinds are stored as words so the file reads plainly in the sqlite3 shell. Floats are stored as
// their 32-bit pattern: REAL would round-trip every finite float, but SQLite turns NaN into NULL.
constexpr std::string_view kKindInt = "int";
constexpr std::string_view kKindFloat = "float";
constexpr std::string_view kKindText = "text";

std::string CreateSchemaSql() {
    return "BEGIN;"
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value NOT NULL)"
           " WITHOUT ROWID;"
           "PRAGMA application_id=" +
           std::to_string(kApplicationId) +
           ";PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";COMMIT;";
}

// sqlite3_bind_text binds NULL for a null pointer, which an empty string_view may carry.
const char* Chars(std::string_view s) {
    return s.data() ? s.data() : "";
}

using Query = SqliteQuery;
using StatementUse = SqliteStatementUse;
constexpr auto IsDamage = SqliteIsDamage;
constexpr auto Describe = SqliteDescribe;

// The value of one row, or why the row holds none of ours. One bad row is that row's loss only:
// the others are still the player's coins and settings.
std::optional<StoredValue> RowValue(sqlite3_stmt* s, std::string& why) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) {
        why = "has a key that is not text";
        return std::nullopt;
    }
    const std::string_view kind =
        sqlite3_column_type(s, 1) == SQLITE_TEXT ? SqliteColumnText(s, 1) : std::string_view();
    const int valueType = sqlite3_column_type(s, 2);
    const auto bad = [&](std::string_view what) {
        why = "of kind \"" + std::string(kind) + "\" " + std::string(what);
        return std::nullopt;
    };
    if (kind == kKindInt) {
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (valueType != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
            v > std::numeric_limits<std::int32_t>::max()) {
            return bad("holds no 32-bit int");
        }
        return StoredValue{static_cast<std::int32_t>(v)};
    }
    if (kind == kKindFloat) {
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (valueType != SQLITE_INTEGER || v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
            return bad("holds no 32-bit float pattern");
        }
        return StoredValue{std::bit_cast<float>(static_cast<std::uint32_t>(v))};
    }
    if (kind == kKindText) {
        if (valueType != SQLITE_TEXT) return bad("holds no text");
        return StoredValue{std::string(SqliteColumnText(s, 2))};
    }
    return bad("is of an unknown kind");
}

// Loads every good entry of an open file of ours into `into`. A bad entry is left in the file (the
// next write of its key replaces it) and dropped from this run with an error line naming it.
// Empty on success; else why the entries could not be read, with `rc` the failing code.
std::string LoadEntries(sqlite3* db, const std::filesystem::path& file, MemoryStore& into,
                        int& rc) {
    Query rows(db, "SELECT key, kind, value FROM prefs");
    while ((rc = rows.Step()) == SQLITE_ROW) {
        std::string why;
        if (auto value = RowValue(rows.get(), why)) {
            into.Write(rows.Text(0), *value);
        } else {
            log::Error("saved state: dropped the entry \"", rows.Text(0), "\" of ", file.string(),
                       ": it ", why, "; every other entry is kept");
        }
    }
    if (rc != SQLITE_DONE) {
        into.DeleteAll();
        return "reading entries: " + Describe(db, rc);
    }
    return {};
}

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}

SqliteStore::~SqliteStore() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(waitingMutex_);
            stopping_ = true;
            stopBy_ = std::chrono::steady_clock::now() + kFinalFlush;
        }
        wake_.notify_one();
        writer_.join();
    }
    ReportWriterFailures();
    if (!waiting_.empty()) {
        std::string keys;
        for (const Change& c : waiting_) {
            if (!keys.empty()) keys += ", ";
            keys +=
                c.kind == ChangeKind::DeleteAll ? std::string("(every key)") : "\"" + c.key + "\"";
        }
        log::Error("saved state: ", file_.string(), " stayed locked by another program; ",
                   waiting_.size(), " change(s) of this run could not be saved: ", keys);
    }
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    // The last connection to close checkpoints the WAL into the main file and removes it.
    sqlite3_close_v2(db_);
}

SqliteStore::OpenResult SqliteStore::Open(const std::filesystem::path& file) {
    OpenResult result;
    try {
        const SqliteCheck before = CheckSqliteFileBeforeOpen(file);
        if (before.verdict != SqliteVerdict::Ours) {
            result.failure =
                before.verdict == SqliteVerdict::Damaged ? Failure::Damaged : Failure::Unavailable;
            result.reason = before.reason;
            return result;
        }
        std::error_code ec;
        const bool existed = std::filesystem::exists(file, ec);

        std::unique_ptr<SqliteStore> store(new SqliteStore(file));
        const int rc = sqlite3_open_v2(
            file.c_str(), &store->db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // The file could be read a moment ago, so this is its folder or a lack of memory.
            result.failure = IsDamage(rc) ? Failure::Damaged : Failure::Unavailable;
            result.reason = Describe(store->db_, rc);
            result.readable = existed && result.failure == Failure::Unavailable;
            return result;
        }
        if (sqlite3_db_readonly(store->db_, "main") == 1) {
            // Readable but not writable: the saves of this run would all fail, and the file may
            // be perfectly good, so it is left as it is.
            result.failure = Failure::Unavailable;
            result.reason = "this user may not write it";
            result.readable = true;
            return result;
        }
        bool newer = false;
        std::string why = store->Setup(result.failure, newer);
        if (!why.empty()) {
            result.reason = std::move(why);
            // Not damaged, yet not usable for writing (a folder SQLite cannot make its -wal or
            // -shm in): worth reading. A newer build's file is not read at all.
            result.readable = existed && result.failure == Failure::Unavailable && !newer;
            return result;
        }
        result.store = std::move(store);
    } catch (const std::exception& e) {
        result.store.reset();
        result.failure = Failure::Unavailable;
        result.reason = e.what();
        result.readable = false;
    }
    return result;
}

std::string SqliteStore::ReadEntries(const std::filesystem::path& file, MemoryStore& into) {
    sqlite3* db = nullptr;
    std::string why;
    if (const int rc = OpenSqliteReadOnly(file, &db); rc != SQLITE_OK) {
        why = "reading it: " + Describe(db, rc);
    } else {
        const SqliteCheck check = CheckSqliteFile(db, kFileKind);
        if (check.verdict == SqliteVerdict::Ours) {
            int loadRc = SQLITE_OK;
            why = LoadEntries(db, file, into, loadRc);
        } else if (check.verdict != SqliteVerdict::Fresh) {
            why = check.reason;
        }
    }
    sqlite3_close_v2(db);
    return why;
}

// Returns an empty string on success; otherwise the reason, with `failure` set.
std::string SqliteStore::Setup(Failure& failure, bool& newer) {
    auto fail = [&](int rc, std::string_view doing) {
        failure = IsDamage(rc) ? Failure::Damaged : Failure::Unavailable;
        std::string out(doing);
        out += ": ";
        out += Describe(db_, rc);
        return out;
    };

    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    // Until the file is known to be ours nothing may change it, so that a file moved aside keeps
    // its bytes: no checkpoint when this connection closes, and WAL mode only after the checks.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const SqliteCheck check = CheckSqliteFile(db_, kFileKind);
    if (check.verdict == SqliteVerdict::Damaged || check.verdict == SqliteVerdict::Unavailable) {
        failure = check.verdict == SqliteVerdict::Damaged ? Failure::Damaged : Failure::Unavailable;
        newer = check.newer;
        return check.reason;
    }
    const bool fresh = check.verdict == SqliteVerdict::Fresh;
    if (!fresh) {
        int rc = SQLITE_OK;
        if (std::string why = LoadEntries(db_, file_, mirror_, rc); !why.empty()) {
            failure = IsDamage(rc) ? Failure::Damaged : Failure::Unavailable;
            return why;
        }
    }

    // Ours (or empty): from here on it may change.
    {
        Query q(db_, "PRAGMA journal_mode=WAL");
        const int rc = q.Step();
        if (rc != SQLITE_ROW) return fail(rc, "switching to WAL");
        if (q.Text(0) != "wal") {
            failure = Failure::Unavailable;
            return "cannot switch to WAL (journal mode stays " + std::string(q.Text(0)) + ")";
        }
    }
    if (const int rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        return fail(rc, "setting synchronous");
    }
    if (fresh) {
        if (const int rc = sqlite3_exec(db_, CreateSchemaSql().c_str(), nullptr, nullptr, nullptr);
            rc != SQLITE_OK) {
            const std::string why = fail(rc, "creating the schema");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return why;
        }
    }
    // Closing checkpoints the WAL into the main file again, so it doesn't grow across launches.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const statements[] = {
        {&upsert_,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"
         " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
    };
    for (const auto& s : statements) {
        if (const int rc =
                sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            rc != SQLITE_OK) {
            return fail(rc, "preparing statements");
        }
    }
    // From the first frame on, a locked file hands the change to the writer thread at once.
    sqlite3_busy_timeout(db_, 0);
    return {};
}

void SqliteStore::Report(int rc, std::string_view what, std::string_view key) {
    log::Error("saved state: could not ", what, " \"", key, "\" in ", file_.string(), ": ",
               Describe(db_, rc), "; the change holds for this run only");
}

int SqliteStore::Apply(ChangeView change) {
    switch (change.kind) {
        case ChangeKind::Write: {
            StatementUse use(upsert_);
            sqlite3_bind_text(upsert_, 1, Chars(change.key), static_cast<int>(change.key.size()),
                              SQLITE_STATIC);
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    std::string_view kind;
                    if constexpr (std::is_same_v<T, std::int32_t>) {
                        kind = kKindInt;
                        sqlite3_bind_int(upsert_, 3, v);
                    } else if constexpr (std::is_same_v<T, float>) {
                        kind = kKindFloat;
                        sqlite3_bind_int64(upsert_, 3, std::bit_cast<std::uint32_t>(v));
                    } else {
                        kind = kKindText;
                        sqlite3_bind_text(upsert_, 3, Chars(v), static_cast<int>(v.size()),
                                          SQLITE_STATIC);
                    }
                    sqlite3_bind_text(upsert_, 2, kind.data(), static_cast<int>(kind.size()),
                                      SQLITE_STATIC);
                },
                *change.value);
            return sqlite3_step(upsert_);
        }
        case ChangeKind::Delete: {
            StatementUse use(delete_);
            sqlite3_bind_text(delete_, 1, Chars(change.key), static_cast<int>(change.key.size()),
                              SQLITE_STATIC);
            return sqlite3_step(delete_);
        }
        case ChangeKind::DeleteAll: {
            StatementUse use(deleteAll_);
            return sqlite3_step(deleteAll_);
        }
    }
    return SQLITE_MISUSE;
}

void SqliteStore::Save(ChangeView change) {
    {
        std::lock_guard lock(waitingMutex_);
        if (!waiting_.empty()) {
            // Behind the changes already waiting, so the file ends as the mirror does.
            waiting_.push_back({change.kind, std::string(change.key),
                                change.value ? *change.value : StoredValue{}});
            wake_.notify_one();
            return;
        }
    }
    ReportWriterFailures();
    const int rc = Apply(change);
    if (rc == SQLITE_DONE) return;
    const std::string_view what = change.kind == ChangeKind::Write ? "save" : "delete";
    const std::string_view key = change.kind == ChangeKind::DeleteAll ? "every key" : change.key;
    if (!SqliteIsBusy(rc)) {
        Report(rc, what, key);
        return;
    }
    if (!reportedLocked_) {
        reportedLocked_ = true;
        log::Error("saved state: ", file_.string(),
                   " is locked by another program; this run's changes wait in memory and are "
                   "saved in the background as soon as it is free");
    }
    {
        std::lock_guard lock(waitingMutex_);
        waiting_.push_back(
            {change.kind, std::string(change.key), change.value ? *change.value : StoredValue{}});
    }
    if (!writer_.joinable()) writer_ = std::thread(&SqliteStore::Writer, this);
    wake_.notify_one();
}

void SqliteStore::Writer() {
    std::unique_lock lock(waitingMutex_);
    for (;;) {
        if (waiting_.empty()) {
            if (stopping_) return;
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            continue;
        }
        // The front stays put while the owning thread appends (a deque keeps its elements).
        const Change& front = waiting_.front();
        lock.unlock();
        const int rc = Apply(front.View());
        std::string failure;
        if (rc != SQLITE_DONE && !SqliteIsBusy(rc)) {
            failure = "could not save \"" + front.key + "\" in " + file_.string() + ": " +
                      Describe(db_, rc) + "; the change holds for this run only";
        }
        lock.lock();
        if (rc == SQLITE_DONE || !failure.empty()) {
            if (!failure.empty()) writerFailures_.push_back(std::move(failure));
            waiting_.pop_front();
            continue;
        }
        if (stopping_ && std::chrono::steady_clock::now() >= stopBy_) return;
        wake_.wait_for(lock, kRetryEvery);
    }
}

void SqliteStore::ReportWriterFailures() {
    std::vector<std::string> failures;
    {
        std::lock_guard lock(waitingMutex_);
        failures.swap(writerFailures_);
    }
    for (const std::string& f : failures) log::Error("saved state: ", f);
}

std::size_t SqliteStore::Waiting() const {
    std::lock_guard lock(waitingMutex_);
    return waiting_.size();
}

std::optional<StoredValue> SqliteStore::Read(std::string_view key) const {
    return mirror_.Read(key);
}

void SqliteStore::Write(std::string_view key, const StoredValue& value) {
    mirror_.Write(key, value);
    Save({ChangeKind::Write, key, &value});
}

void SqliteStore::DeleteKey(std::string_view key) {
    mirror_.DeleteKey(key);
    Save({ChangeKind::Delete, key, nullptr});
}

void SqliteStore::DeleteAll() {
    mirror_.DeleteAll();
    Save({ChangeKind::DeleteAll, {}, nullptr});
}

std::vector<StoredEntry> SqliteStore::All() const {
    return mirror_.All();
}

}  // namespace rw
