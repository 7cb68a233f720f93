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
constexpr int kBusyTimeoutMs = 2000;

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

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}

SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    // The last connection to close checkpoints the WAL into the main file and removes it.
    sqlite3_close_v2(db_);
}

SqliteStore::OpenResult SqliteStore::Open(const std::filesystem::path& file) {
    OpenResult result;
    try {
        std::error_code ec;
        const auto status = std::filesystem::status(file, ec);
        const bool existed = std::filesystem::exists(status);
        if (existed && !std::filesystem::is_regular_file(status)) {
            result.failure = Failure::Damaged;
            result.reason = "not a regular file";
            return result;
        }

        if (existed) {
            if (std::string why = SqliteHeaderProblem(file); !why.empty()) {
                result.failure = Failure::Damaged;
                result.reason = std::move(why);
                return result;
            }
        }

        std::unique_ptr<SqliteStore> store(new SqliteStore(file));
        const int rc = sqlite3_open_v2(
            file.c_str(), &store->db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A file that exists but cannot be opened is unreadable to us; a missing one that
            // cannot be created points at its folder.
            result.failure = existed ? Failure::Damaged : Failure::Unavailable;
            result.reason = Describe(store->db_, rc);
            return result;
        }
        if (sqlite3_db_readonly(store->db_, "main") == 1) {
            // Readable but not writable: the saves of this run would all fail, and the file may
            // be perfectly good, so it is left as it is.
            result.failure = Failure::Unavailable;
            result.reason = "the file is read-only";
            return result;
        }
        std::string why = store->Setup(result.failure);
        if (!why.empty()) {
            result.reason = std::move(why);
            return result;
        }
        result.store = std::move(store);
    } catch (const std::exception& e) {
        result.store.reset();
        result.failure = Failure::Unavailable;
        result.reason = e.what();
    }
    return result;
}

// Returns an empty string on success; otherwise the reason, with `failure` set.
std::string SqliteStore::Setup(Failure& failure) {
    auto fail = [&](int rc, std::string_view doing) {
        failure = IsDamage(rc) ? Failure::Damaged : Failure::Unavailable;
        std::string out(doing);
        out += ": ";
        out += Describe(db_, rc);
        return out;
    };
    auto damaged = [&](std::string why) {
        failure = Failure::Damaged;
        return why;
    };

    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Until the file is known to be ours nothing may change it, so that a file moved aside keeps
    // its bytes: no checkpoint when this connection closes, and WAL mode only after the checks.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The store is small, so checking every page at each launch costs little and catches damage
    // before a write builds on it. The first read of the file, so a non-database shows here too.
    {
        Query q(db_, "PRAGMA quick_check");
        const int rc = q.Step();
        if (rc != SQLITE_ROW) return fail(rc, "checking the file");
        if (q.Text(0) != "ok") return damaged("integrity check failed: " + std::string(q.Text(0)));
    }

    SqliteIdentity identity;
    {
        const char* step = "";
        int rc = ReadSqliteIdentity(db_, identity, step);
        if (rc != SQLITE_OK) return fail(rc, step);
    }
    const int applicationId = identity.applicationId, userVersion = identity.userVersion;
    const bool fresh = identity.fresh();

    if (!fresh) {
        if (applicationId != kApplicationId) {
            return damaged("wrong schema: not a Rollway saved-state file (application id " +
                           std::to_string(applicationId) + ")");
        }
        if (userVersion > kSchemaVersion) {
            // Written by a newer build: keep it untouched for when that build runs again.
            failure = Failure::Unavailable;
            return std::string("written by a newer version of the game (schema ") +
                   std::to_string(userVersion) + ")";
        }
        if (userVersion != kSchemaVersion) {
            return damaged(std::string("wrong schema: version ") + std::to_string(userVersion));
        }
        Query columns(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
        std::string found;
        int rc;
        while ((rc = columns.Step()) == SQLITE_ROW) {
            if (!found.empty()) found += ',';
            found += columns.Text(0);
            if (sqlite3_column_int(columns.get(), 1) != 0) found += "(pk)";
        }
        if (rc != SQLITE_DONE) return fail(rc, "reading the schema");
        if (found != "key(pk),kind,value") {
            return damaged("wrong schema: prefs table has columns [" + found + "]");
        }
        if (std::string why = LoadMirror(); !why.empty()) {
            failure = Failure::Damaged;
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
    return {};
}

std::string SqliteStore::LoadMirror() {
    Query rows(db_, "SELECT key, kind, value FROM prefs");
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
        sqlite3_stmt* s = rows.get();
        const std::string_view key = rows.Text(0);
        const std::string_view kind = rows.Text(1);
        const int valueType = sqlite3_column_type(s, 2);
        const auto bad = [&](std::string_view what) {
            return "entry \"" + std::string(key) + "\" of kind \"" + std::string(kind) + "\" " +
                   std::string(what);
        };
        if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return "a key that is not text";
        if (kind == kKindInt) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (valueType != SQLITE_INTEGER || v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max()) {
                return bad("holds no 32-bit int");
            }
            mirror_.Write(key, StoredValue{static_cast<std::int32_t>(v)});
        } else if (kind == kKindFloat) {
            const sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (valueType != SQLITE_INTEGER || v < 0 ||
                v > std::numeric_limits<std::uint32_t>::max()) {
                return bad("holds no 32-bit float pattern");
            }
            mirror_.Write(key, StoredValue{std::bit_cast<float>(static_cast<std::uint32_t>(v))});
        } else if (kind == kKindText) {
            if (valueType != SQLITE_TEXT) return bad("holds no text");
            mirror_.Write(key, StoredValue{std::string(rows.Text(2))});
        } else {
            return bad("is of an unknown kind");
        }
    }
    if (rc != SQLITE_DONE) {
        mirror_.DeleteAll();
        return "reading entries: " + Describe(db_, rc);
    }
    return {};
}

void SqliteStore::Report(int rc, std::string_view what, std::string_view key) {
    log::Error("saved state: could not ", what, " \"", key, "\" in ", file_.string(), ": ",
               Describe(db_, rc), "; the change holds for this run only");
}

std::optional<StoredValue> SqliteStore::Read(std::string_view key) const {
    return mirror_.Read(key);
}

void SqliteStore::Write(std::string_view key, const StoredValue& value) {
    int rc;
    {
        StatementUse use(upsert_);
        sqlite3_bind_text(upsert_, 1, Chars(key), static_cast<int>(key.size()), SQLITE_STATIC);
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
                    sqlite3_bind_text(upsert_, 3, v.data(), static_cast<int>(v.size()),
                                      SQLITE_STATIC);
                }
                sqlite3_bind_text(upsert_, 2, kind.data(), static_cast<int>(kind.size()),
                                  SQLITE_STATIC);
            },
            value);
        rc = sqlite3_step(upsert_);
    }
    if (rc != SQLITE_DONE) Report(rc, "save", key);
    mirror_.Write(key, value);
}

void SqliteStore::DeleteKey(std::string_view key) {
    int rc;
    {
        StatementUse use(delete_);
        sqlite3_bind_text(delete_, 1, Chars(key), static_cast<int>(key.size()), SQLITE_STATIC);
        rc = sqlite3_step(delete_);
    }
    if (rc != SQLITE_DONE) Report(rc, "delete", key);
    mirror_.DeleteKey(key);
}

void SqliteStore::DeleteAll() {
    int rc;
    {
        StatementUse use(deleteAll_);
        rc = sqlite3_step(deleteAll_);
    }
    if (rc != SQLITE_DONE) Report(rc, "delete", "every key");
    mirror_.DeleteAll();
}

std::vector<StoredEntry> SqliteStore::All() const {
    return mirror_.All();
}

}  // namespace rw
