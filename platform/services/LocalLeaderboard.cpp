/*
 * Keeps leaderboard scores and one profile name in a SQLite file, and falls back to memory when
 * the file cannot be used. Open decides where the data lives: OpenFile checks and opens a
 * database, Setup creates or migrates its schema, and Prepare compiles the statements the other
 * methods share. A damaged file is moved aside and replaced, while one that can only be read is
 * copied into memory. Reports and renames each run in a single transaction, so a failure leaves
 * the earlier rows as they were. With no connection, writes fail with a reason and reads return
 * nothing.
 */
#include "platform/services/LocalLeaderboard.h"

#include <sqlite3.h>

#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/services/PlayerName.h"
#include "platform/store/SqliteFiles.h"
#include "platform/store/SqliteStatements.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

// Marks the file as ours ("RWLB"): the saved state's file ("RWAY") or anything else found under
// this name is someone else's, and is moved aside rather than read.
constexpr int kApplicationId = 0x52574C42;
// 2 added the run a score belongs to and the file's profile; a file of 1 is brought up to it.
constexpr int kSchemaVersion = 2;
// Milliseconds SQLite waits for another connection's lock before it gives up with a busy error.
// The wait happens on the calling thread, so a report can hold it up for two seconds.
constexpr int kBusyTimeoutMs = 2000;

// Makes schema 1 on purpose: Setup runs kMigrateTo2 on new files too, so new and old files reach
// schema 2 by the same steps. Changing a table here would therefore clash with the migration and
// with kTablesV1. The transaction also covers the two identity numbers, so an interrupted creation
// leaves no half-marked file.
constexpr const char* kCreateSchema =
    "BEGIN;"
    "CREATE TABLE bests(leaderboard TEXT NOT NULL, player TEXT NOT NULL,"
    " score INTEGER NOT NULL, reported_at INTEGER NOT NULL,"
    " PRIMARY KEY(leaderboard, player)) WITHOUT ROWID;"
    "CREATE TABLE runs(id INTEGER PRIMARY KEY, leaderboard TEXT NOT NULL, player TEXT NOT NULL,"
    " score INTEGER NOT NULL, reported_at INTEGER NOT NULL);"
    "CREATE INDEX runs_by_rank ON runs(leaderboard, score DESC, reported_at, id);"
    "PRAGMA application_id=1381452866;"
    "PRAGMA user_version=1;"
    "COMMIT;";
static_assert(kApplicationId == 1381452866, "kCreateSchema writes this number");

// From 1 to 2, in one transaction: the rows a file of 1 holds stay as they are, with no run (they
// were kept one per score, as they still are for a score that comes with none).
constexpr const char* kMigrateTo2 =
    "BEGIN;"
    "ALTER TABLE runs ADD COLUMN run TEXT;"
    "CREATE UNIQUE INDEX runs_by_run ON runs(leaderboard, run) WHERE run IS NOT NULL;"
    "CREATE TABLE profile(id INTEGER PRIMARY KEY CHECK(id = 1), name TEXT NOT NULL);"
    "PRAGMA user_version=2;"
    "COMMIT;";
// Raising the version stops the build here until someone adds the next migration step and calls
// it.
static_assert(kSchemaVersion == 2, "a fresh file is made at 1 and brought up by kMigrateTo2");

// The shape a file of schema 1 must have before it may be migrated. It describes files already on
// players' disks, so it stays fixed when the current schema changes.
constexpr SqliteTable kTablesV1[] = {
    {"bests", "leaderboard(pk),player(pk),score,reported_at"},
    {"runs", "id(pk),leaderboard,player,score,reported_at"},
};
// The shape after migration. `run` comes last in its table because ALTER TABLE ADD COLUMN appends;
// a changed schema needs this list changed with it, or Setup takes its own files for damaged.
constexpr SqliteTable kTables[] = {
    {"bests", "leaderboard(pk),player(pk),score,reported_at"},
    {"runs", "id(pk),leaderboard,player,score,reported_at,run"},
    {"profile", "id(pk),name"},
};
constexpr SqliteFileKind kFileKindV1{"leaderboard", kApplicationId, 1, kTablesV1};
constexpr SqliteFileKind kFileKind{"leaderboard", kApplicationId, kSchemaVersion, kTables};

// Whether the open file is a sound file of schema 1, which kMigrateTo2 brings up.
bool IsVersion1(sqlite3* db) {
    SqliteIdentity identity;
    const char* step = "";
    // A file whose identity cannot be read counts as not version 1, so the verdict Setup already
    // has stands.
    if (ReadSqliteIdentity(db, identity, step) != SQLITE_OK) return false;
    return identity.applicationId == kApplicationId && identity.userVersion == 1 &&
           CheckSqliteFile(db, kFileKindV1).verdict == SqliteVerdict::Ours;
}

// Brings a file of 1 up to this schema; empty on success, otherwise why not (nothing changed).
std::string Migrate(sqlite3* db) {
    // sqlite3_exec stops at the first statement that fails and leaves the transaction open, hence
    // the ROLLBACK below. The reason is composed first, since another call on the connection
    // replaces its last error.
    if (const int rc = sqlite3_exec(db, kMigrateTo2, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        std::string why = "bringing schema 1 up to 2: " + SqliteDescribe(db, rc);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return why;
    }
    return {};
}

// The order of a leaderboard: the higher score first, then whoever reached it first.
constexpr const char* kRunOrder = "score DESC, reported_at, id";

using Query = SqliteQuery;
using Use = SqliteStatementUse;
constexpr auto IsDamage = SqliteIsDamage;
constexpr auto Describe = SqliteDescribe;

// Copies the text, because SQLite's own buffer lasts only until the statement is stepped or reset.
std::string ColumnText(sqlite3_stmt* stmt, int col) {
    return std::string(SqliteColumnText(stmt, col));
}

// The length is passed, so the text need not end at a null byte, and SQLITE_TRANSIENT makes SQLite
// take its own copy, so the string may go away before the statement runs.
void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// What OpenFile found, in the form Open chooses by. A board means success; `damaged` leads to
// moving the file aside, `readOnly` to copying its scores, and neither flag to an empty board in
// memory with the file left alone.
struct LocalLeaderboard::Opened {
    std::unique_ptr<LocalLeaderboard> board;  // null when the open failed
    bool damaged = false;
    bool readOnly = false;  // it can be read but not written: its scores are worth a copy
    std::string reason;
};

LocalLeaderboard::~LocalLeaderboard() {
    // Finalizing null does nothing, so a board whose Setup stopped before or during Prepare can be
    // destroyed like a complete one. The statements go before the connection because an
    // unfinalized one would keep it open.
    for (sqlite3_stmt* s :
         {upsertBest_, insertRun_, upsertRun_, trimRuns_, selectBests_, selectRuns_, selectIds_,
          selectProfile_, upsertProfile_, renameRuns_, renameBests_, dropBests_}) {
        sqlite3_finalize(s);
    }
    // The last connection to close checkpoints the WAL into the main file and removes it.
    sqlite3_close_v2(db_);
}

// An empty path means a database in memory. The board is handed out only after every check and
// Setup have passed; on an earlier return its destructor closes the connection, so the caller is
// free to move the file.
LocalLeaderboard::Opened LocalLeaderboard::OpenFile(const fs::path& file) {
    Opened result;
    const bool inMemory = file.empty();
    if (!inMemory) {
        // Checked before the open below, which asks for write access and may create a file.
        const SqliteCheck before = CheckSqliteFileBeforeOpen(file);
        if (before.verdict != SqliteVerdict::Ours) {
            result.damaged = before.verdict == SqliteVerdict::Damaged;
            result.reason = before.reason;
            return result;
        }
    }

    std::unique_ptr<LocalLeaderboard> board(new LocalLeaderboard);
    board->file_ = file;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so a board must not be
    // used from two threads at once. A failed open can still leave a handle in db_, which the
    // board's destructor closes.
    const int rc =
        sqlite3_open_v2(inMemory ? ":memory:" : file.c_str(), &board->db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // It could be read a moment ago: its folder or a lack of memory stands in the way.
        result.damaged = IsDamage(rc);
        result.reason = Describe(board->db_, rc);
        return result;
    }
    // SQLite may open a write-protected file read-only and still report success, so the result
    // code alone does not show that writes would fail.
    if (!inMemory && sqlite3_db_readonly(board->db_, "main") == 1) {
        result.reason = "this user may not write it";
        result.readOnly = true;
        return result;
    }
    if (std::string why = board->Setup(inMemory, result.damaged); !why.empty()) {
        result.reason = std::move(why);
        // Not damaged, yet not usable for writing (a folder SQLite cannot make its -shm in):
        // CopyToMemory checks it again, and reads nothing a newer build wrote.
        result.readOnly = !inMemory && !result.damaged;
        return result;
    }
    result.board = std::move(board);
    return result;
}

// Empty on success; otherwise why not, with `damaged` saying whether the file is to blame.
std::string LocalLeaderboard::Setup(bool inMemory, bool& damaged) {
    // Sets `damaged` from the error code as a side effect of composing the message. Returns that
    // do not go through it must leave or set the flag themselves.
    auto fail = [&](int rc, std::string_view doing) {
        damaged = IsDamage(rc);
        return std::string(doing) + ": " + Describe(db_, rc);
    };

    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Nothing may change the file before it is known to be ours, so one moved aside keeps its
    // bytes: no checkpoint on close, and WAL mode only after the checks.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const SqliteCheck check = CheckSqliteFile(db_, kFileKind);
    // A sound file of schema 1 does not match kTables and so comes back as Damaged. This second
    // look keeps it from being moved aside and sends it to Migrate instead.
    const bool older = check.verdict == SqliteVerdict::Damaged && IsVersion1(db_);
    if (!older &&
        (check.verdict == SqliteVerdict::Damaged || check.verdict == SqliteVerdict::Unavailable)) {
        damaged = check.verdict == SqliteVerdict::Damaged;
        return check.reason;
    }
    const bool fresh = check.verdict == SqliteVerdict::Fresh;

    // A database in memory has no WAL mode, so the check for \"wal\" below would reject it.
    if (!inMemory) {
        Query q(db_, "PRAGMA journal_mode=WAL");
        const int rc = q.Step();
        if (rc != SQLITE_ROW) return fail(rc, "switching to WAL");
        const std::string mode = ColumnText(q.get(), 0);
        if (mode != "wal") return "cannot switch to WAL (journal mode stays " + mode + ")";
        // In WAL mode this setting syncs less often: a power cut may lose the latest commits but
        // does not corrupt the file.
        if (const int rc2 =
                sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            rc2 != SQLITE_OK) {
            return fail(rc2, "setting synchronous");
        }
    }
    if (fresh) {
        if (const int rc = sqlite3_exec(db_, kCreateSchema, nullptr, nullptr, nullptr);
            rc != SQLITE_OK) {
            // The message is taken before ROLLBACK, which would replace the connection's last
            // error.
            std::string why = fail(rc, "creating the schema");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return why;
        }
    }
    if (fresh || older) {
        if (std::string why = Migrate(db_); !why.empty()) {
            // The file passed its checks, so a failed upgrade must not get it moved aside. For a
            // file on disk, OpenFile then reports it as readable only, and Open tries to copy its
            // scores.
            damaged = false;
            return why;
        }
    }
    // The file is known to be ours and at the current schema, so closing may write the WAL back
    // into it again. Each earlier failure returns with this still switched off.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (std::string why = Prepare(); !why.empty()) {
        damaged = false;
        return why;
    }
    return {};
}

// Compiles each statement once for the life of the connection. The score updates compare with a
// strict \">\", so an equal score keeps its earlier date: 500 reported at 10 and again at 20 stays
// dated 10. A score of zero or less can become a best but adds no run. Without a run identifier, a
// run with the same player and score is not added twice.
std::string LocalLeaderboard::Prepare() {
    // Trimming and reading share this order, so the rows trimRuns_ keeps are the very ones
    // selectRuns_ lists. The id settles ties in score and time.
    const std::string order(kRunOrder);
    struct {
        sqlite3_stmt** stmt;
        std::string sql;
    } const statements[] = {
        {&upsertBest_,
         "INSERT INTO bests(leaderboard, player, score, reported_at) VALUES(?1, ?2, ?3, ?4)"
         " ON CONFLICT(leaderboard, player) DO UPDATE"
         " SET score = excluded.score, reported_at = excluded.reported_at"
         " WHERE excluded.score > bests.score"},
        {&insertRun_,
         "INSERT INTO runs(leaderboard, player, score, reported_at) SELECT ?1, ?2, ?3, ?4"
         " WHERE ?3 > 0 AND NOT EXISTS (SELECT 1 FROM runs"
         " WHERE leaderboard = ?1 AND player = ?2 AND score = ?3)"},
        // A run's later hand-overs (a pause, a death before a revive, its end) raise its one row.
        {&upsertRun_,
         "INSERT INTO runs(leaderboard, player, score, reported_at, run)"
         " SELECT ?1, ?2, ?3, ?4, ?5 WHERE ?3 > 0"
         " ON CONFLICT(leaderboard, run) WHERE run IS NOT NULL DO UPDATE"
         " SET player = excluded.player, score = excluded.score,"
         " reported_at = excluded.reported_at WHERE excluded.score > runs.score"},
        {&selectProfile_, "SELECT name FROM profile WHERE id = 1"},
        {&upsertProfile_,
         "INSERT INTO profile(id, name) VALUES(1, ?1) ON CONFLICT(id) DO UPDATE SET name = ?1"},
        // Renaming the profile: its rows go to the new name, and where that name has a best
        // already the higher of the two stays.
        {&renameRuns_, "UPDATE runs SET player = ?2 WHERE player = ?1"},
        {&renameBests_,
         "INSERT INTO bests(leaderboard, player, score, reported_at)"
         " SELECT leaderboard, ?2, score, reported_at FROM bests WHERE player = ?1 AND ?1 <> ?2"
         " ON CONFLICT(leaderboard, player) DO UPDATE"
         " SET score = excluded.score, reported_at = excluded.reported_at"
         " WHERE excluded.score > bests.score"},
        {&dropBests_, "DELETE FROM bests WHERE player = ?1 AND ?1 <> ?2"},
        {&trimRuns_,
         "DELETE FROM runs WHERE leaderboard = ?1 AND id NOT IN (SELECT id FROM runs"
         " WHERE leaderboard = ?1 ORDER BY " +
             order + " LIMIT ?2)"},
        {&selectBests_,
         "SELECT player, score, reported_at FROM bests WHERE leaderboard = ?1"
         " ORDER BY score DESC, reported_at, player"},
        {&selectRuns_,
         "SELECT player, score, reported_at FROM runs WHERE leaderboard = ?1 ORDER BY " + order +
             " LIMIT ?2"},
        {&selectIds_, "SELECT DISTINCT leaderboard FROM bests ORDER BY leaderboard"},
    };
    for (const auto& s : statements) {
        // Statements made with sqlite3_prepare_v3 are recompiled by SQLite when the schema
        // changes, which CopyToMemory needs because it replaces the database under statements
        // already prepared.
        if (const int rc = sqlite3_prepare_v3(db_, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT,
                                              s.stmt, nullptr);
            rc != SQLITE_OK) {
            return "preparing statements: " + Describe(db_, rc);
        }
    }
    return {};
}

std::unique_ptr<LocalLeaderboard> LocalLeaderboard::CopyToMemory(const fs::path& file) {
    // Starts from a complete board in memory, whose empty tables the backup then overwrites with
    // the file's.
    Opened memory = OpenFile({});
    if (!memory.board) return nullptr;
    sqlite3* source = nullptr;
    bool copied = false;
    bool older = false;
    // The file is checked again on a read-only connection, and only schema 2 or a sound schema 1
    // is copied. `older` is set just when the first check fails and the second passes.
    if (OpenSqliteReadOnly(file, &source) == SQLITE_OK &&
        (CheckSqliteFile(source, kFileKind).verdict == SqliteVerdict::Ours ||
         (older = IsVersion1(source)))) {
        sqlite3_backup* backup = sqlite3_backup_init(memory.board->db_, "main", source, "main");
        // A page count of -1 copies the whole database in one step; anything but SQLITE_DONE, such
        // as a lock held elsewhere, counts as a failure.
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        // The finish call stands first in the condition so that it runs, and releases the backup,
        // even when the step failed. It accepts null.
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    sqlite3_close_v2(source);
    // The file stays at 1 for whoever can write it; the copy is brought up to be read and added to.
    if (copied && older) copied = Migrate(memory.board->db_).empty();
    if (!copied) return nullptr;
    return std::move(memory.board);
}

// Tries the file, then a copy of it in memory, then a fresh file in place of a damaged one, and
// otherwise an empty board in memory. The result is never null, and each fallback is logged with
// what becomes of the scores.
std::unique_ptr<LocalLeaderboard> LocalLeaderboard::Open(const fs::path& dataDir) {
    auto inMemory = [&](const std::string& why) {
        log::Error("leaderboard: cannot keep it in folder ", dataDir.string(), " (", why,
                   "); this run keeps it in memory only and loses it on exit");
        Opened memory = OpenFile({});
        if (!memory.board) {
            log::Error("leaderboard: cannot open one in memory either (", memory.reason,
                       "); scores are not kept");
            // A board with no connection, so callers need no null check: its writes fail with an
            // error and its reads come back empty.
            memory.board.reset(new LocalLeaderboard);
        }
        return std::move(memory.board);
    };
    try {
        if (dataDir.empty()) {
            // No folder was asked for, so a board in memory is the expected result here and
            // nothing is logged.
            Opened memory = OpenFile({});
            if (memory.board) return std::move(memory.board);
            return inMemory(memory.reason);
        }
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (ec) return inMemory("cannot create it: " + ec.message());
        if (!fs::is_directory(dataDir, ec)) return inMemory("it is not a folder");

        const fs::path file = dataDir / kFileName;
        fs::path finished;
        // Comes before OpenFile, which could otherwise start a fresh file among the remains of the
        // damaged one. If the move cannot be finished, the folder is left alone for this run.
        if (std::string why = FinishMoveAside(file, finished); !why.empty()) {
            return inMemory("a damaged " + file.string() + " was being moved aside, and the rest " +
                            why);
        }
        if (!finished.empty()) {
            log::Error("leaderboard: ", file.string(),
                       " was damaged and being moved aside when the game was stopped; kept it as ",
                       finished.string(), " and started an empty leaderboard");
        }
        Opened opened = OpenFile(file);
        if (opened.board) return std::move(opened.board);
        if (opened.readOnly) {
            // When the copy fails too, control falls through to the checks below, and since such a
            // file is not marked damaged it stays in place.
            if (auto copy = CopyToMemory(file)) {
                log::Error("leaderboard: ", file.string(), " cannot be written (", opened.reason,
                           "); read its scores, left it as it is, and this run keeps new ones in "
                           "memory only");
                return copy;
            }
        }
        if (!opened.damaged) return inMemory(file.string() + ": " + opened.reason);

        const fs::path aside = DamagedAsideName(file);
        // The failed OpenFile has already closed its connection, so nothing here still holds the
        // file. If the move fails, no fresh file is started over the damaged one.
        if (std::string why = MoveAside(file, aside); !why.empty()) {
            return inMemory(file.string() + " is damaged (" + opened.reason + ") and " + why);
        }
        Opened fresh = OpenFile(file);
        if (!fresh.board) {
            return inMemory(file.string() + " was damaged (" + opened.reason + "), kept as " +
                            aside.string() +
                            ", and a fresh file cannot be opened: " + fresh.reason);
        }
        log::Error("leaderboard: ", file.string(), " was damaged (", opened.reason,
                   "); kept it as ", aside.string(), " and started an empty leaderboard");
        return std::move(fresh.board);
    } catch (const std::exception& e) {
        // The folder calls above report through `ec`, but building paths and allocating memory can
        // still throw; such a failure also ends in a board in memory.
        return inMemory(e.what());
    }
}

bool LocalLeaderboard::Report(const std::string& leaderboardId, const std::string& player,
                              std::int64_t score, std::int64_t reportedAt, std::string& error) {
    // An empty run identifier selects insertRun_, which keeps one row per score instead of one per
    // run.
    return Report(leaderboardId, player, score, reportedAt, {}, error);
}

bool LocalLeaderboard::Report(const std::string& leaderboardId, const std::string& player,
                              std::int64_t score, std::int64_t reportedAt, const std::string& run,
                              std::string& error) {
    if (!db_) {
        error = "the leaderboard has no database";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so a wait for another program happens here,
    // before any row has changed.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = "starting the report: " + Describe(db_, rc);
        return false;
    }
    const std::string name = CapPlayerName(player);
    // Binds for two kinds of statement: the inserts take the name, score and date, while the trim
    // takes only the number of runs to keep. Just upsertRun_ has a fifth parameter.
    auto step = [&](sqlite3_stmt* stmt, bool withScore) {
        Use use(stmt);
        BindText(stmt, 1, leaderboardId);
        if (withScore) {
            BindText(stmt, 2, name);
            sqlite3_bind_int64(stmt, 3, score);
            sqlite3_bind_int64(stmt, 4, reportedAt);
            if (stmt == upsertRun_) BindText(stmt, 5, run);
        } else {
            sqlite3_bind_int(stmt, 2, kTopRuns);
        }
        return sqlite3_step(stmt);
    };
    const char* doing = "keeping the best";
    rc = step(upsertBest_, true);
    if (rc == SQLITE_DONE) {
        doing = "keeping the run";
        // With a run identifier, hand-overs of 120, 300 and 250 leave one row at 300. Without one,
        // they would be three rows.
        rc = step(run.empty() ? insertRun_ : upsertRun_, true);
    }
    if (rc == SQLITE_DONE) {
        doing = "dropping runs past the top";
        // Runs after the insert, so a new run too low for the top is removed again in the same
        // transaction. Bests are not trimmed.
        rc = step(trimRuns_, false);
    }
    if (rc == SQLITE_DONE) {
        doing = "committing the report";
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
    }
    error = std::string(doing) + ": " + Describe(db_, rc);
    // Also needed when COMMIT itself failed, as the transaction can still be open then and would
    // make the next BEGIN fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

LeaderboardRows LocalLeaderboard::Read(const std::string& leaderboardId) const {
    LeaderboardRows rows;
    rows.leaderboardId = leaderboardId;
    if (!db_) return rows;
    auto read = [&](sqlite3_stmt* stmt, std::vector<LeaderboardEntry>& out) {
        Use use(stmt);
        BindText(stmt, 1, leaderboardId);
        // selectBests_ has one parameter and selectRuns_ two, so the count tells whether there is
        // a limit to bind.
        if (sqlite3_bind_parameter_count(stmt) >= 2) sqlite3_bind_int(stmt, 2, kTopRuns);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            // Another program may have written the file: its names are capped as ours are.
            out.push_back({CapPlayerName(SqliteColumnText(stmt, 0)), sqlite3_column_int64(stmt, 1),
                           sqlite3_column_int64(stmt, 2)});
        }
        // An error partway is logged, and the rows read up to then are still returned.
        if (rc != SQLITE_DONE) {
            log::Error("leaderboard: reading \"", leaderboardId, "\" from ",
                       file_.empty() ? std::string("memory") : file_.string(), ": ",
                       Describe(db_, rc));
        }
    };
    read(selectBests_, rows.bests);
    read(selectRuns_, rows.runs);
    return rows;
}

std::vector<std::string> LocalLeaderboard::LeaderboardIds() const {
    std::vector<std::string> ids;
    if (!db_) return ids;
    // The names come from `bests`, which gets a row even for a score that adds no run, so a
    // leaderboard without runs is listed too.
    Use use(selectIds_);
    int rc;
    while ((rc = sqlite3_step(selectIds_)) == SQLITE_ROW) ids.push_back(ColumnText(selectIds_, 0));
    if (rc != SQLITE_DONE) log::Error("leaderboard: listing leaderboards: ", Describe(db_, rc));
    return ids;
}

std::string LocalLeaderboard::ProfileName() const {
    if (!db_) return {};
    Use use(selectProfile_);
    const int rc = sqlite3_step(selectProfile_);
    // Empty is the answer both for a file with no profile and for a failed read; only the failure
    // is logged.
    if (rc == SQLITE_ROW) return CapPlayerName(SqliteColumnText(selectProfile_, 0));
    if (rc != SQLITE_DONE) log::Error("leaderboard: reading the profile: ", Describe(db_, rc));
    return {};
}

// Stores the name and moves the old name's rows to it in one transaction, so the profile and its
// scores cannot end up under different names.
bool LocalLeaderboard::SetProfileName(const std::string& name, std::string& error) {
    if (!db_) {
        error = "the leaderboard has no database";
        return false;
    }
    // Read before the upsert replaces it; the steps below need the old name to find its rows.
    const std::string before = ProfileName();
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = "starting the rename: " + Describe(db_, rc);
        return false;
    }
    const std::string after = CapPlayerName(name);
    const char* doing = "keeping the name";
    {
        Use use(upsertProfile_);
        BindText(upsertProfile_, 1, after);
        rc = sqlite3_step(upsertProfile_);
    }
    // A profile named for the first time has no rows of its own yet.
    if (!before.empty()) {
        // The order matters: the bests are merged into the new name before the old ones are
        // deleted. If Ann has 500 and Bob 300, renaming Ann to Bob leaves Bob with 500; had Bob
        // 700, that would stay. When both names are equal, the last two statements match nothing,
        // so no best is lost.
        struct {
            sqlite3_stmt* stmt;
            const char* doing;
        } const steps[] = {{renameRuns_, "renaming the runs"},
                           {renameBests_, "renaming the bests"},
                           {dropBests_, "dropping the old name's bests"}};
        for (const auto& s : steps) {
            // Stops at the first failure with `doing` still naming the step that failed, which the
            // error below reports.
            if (rc != SQLITE_DONE) break;
            doing = s.doing;
            Use use(s.stmt);
            BindText(s.stmt, 1, before);
            BindText(s.stmt, 2, after);
            rc = sqlite3_step(s.stmt);
        }
    }
    if (rc == SQLITE_DONE) {
        doing = "committing the rename";
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
    }
    error = std::string(doing) + ": " + Describe(db_, rc);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace rw
