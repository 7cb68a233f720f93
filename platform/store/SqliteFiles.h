// What the game's SQLite files share on disk: the one check that tells a file of ours from a
// damaged or foreign one, reading a file that cannot be written, and moving a damaged one aside,
// companions and all, so nothing the player had is ever deleted.
#pragma once

#include <filesystem>
#include <span>
#include <string>

struct sqlite3;

namespace rw {

// What marks an open database as one of ours: its application id, its schema version and how
// many schema objects it holds. A file with all three at 0 is fresh.
struct SqliteIdentity {
    int applicationId = 0;
    int userVersion = 0;
    int objects = 0;
    bool fresh() const { return applicationId == 0 && userVersion == 0 && objects == 0; }
};

// Reads the identity of an open database. SQLITE_OK on success; otherwise the failing result
// code, with `step` saying what was being read.
int ReadSqliteIdentity(sqlite3* db, SqliteIdentity& out, const char*& step);

// A table a file of ours must hold, its columns as "name,name(pk)" in their order.
struct SqliteTable {
    const char* name;
    const char* columns;
};

// One kind of file of ours.
struct SqliteFileKind {
    const char* what;  // for the reason text: "saved-state", "leaderboard"
    int applicationId;
    int schemaVersion;
    std::span<const SqliteTable> tables;
};

enum class SqliteVerdict {
    Ours,   // nothing against it: a file of this kind, or (before opening) one SQLite may try
    Fresh,  // an empty database, for the caller to give its schema
    // Not a database, corrupt, another program's file or an older schema of ours: it may be moved
    // aside and replaced.
    Damaged,
    // Fine as far as anyone can tell, but not usable by this run (unreadable for lack of
    // permission, written by a newer build, busy): it must be left as it is.
    Unavailable,
};

struct SqliteCheck {
    SqliteVerdict verdict = SqliteVerdict::Ours;
    std::string reason;  // why, when not Ours or Fresh
    // The result code behind the verdict, when SQLite gave one (0 otherwise).
    int rc = 0;
    // Unavailable because a newer build wrote it: not to be read by this one either.
    bool newer = false;
};

// What can be told about `file` before SQLite touches it: a folder or device under its name, a
// file that is plainly not a database, or one this process may not read. Ours when it is missing
// or may be a database. (SQLite would open, and on close tidy away, a -wal beside a file it
// cannot read, and that -wal must stay with its file.)
SqliteCheck CheckSqliteFileBeforeOpen(const std::filesystem::path& file);

// The one check of an open file: every page (the files are small), then its identity, then its
// tables. Reads only, so a file found damaged keeps its bytes.
SqliteCheck CheckSqliteFile(sqlite3* db, const SqliteFileKind& kind);

// Opens `file` for reading only and reads its schema once to be sure it can. Where SQLite cannot
// share a WAL file read-only (its folder is not writable either) the file is read as it stands,
// without the -wal: the latest commits may be missing, but what is there is read. SQLITE_OK or the
// error; `db` is always the caller's to close.
int OpenSqliteReadOnly(const std::filesystem::path& file, sqlite3** db);

// A name beside `file`, <file>.damaged-<UTC time>[-n], that neither it nor any companion of it
// (-wal, -shm, -journal) takes yet.
std::filesystem::path DamagedAsideName(const std::filesystem::path& file);

// Renames `file` and its companions to `aside`; never deletes. A note beside the file
// (<file>.moving-aside) names `aside` first, the companions move next and the file last, so a
// process killed at any point leaves everything either in place or named by the note, for
// FinishMoveAside to complete. (Were the file to go first and a -wal be left behind, SQLite would
// delete that -wal when it creates the fresh file, and with it the latest commits.) `step`, when
// given, runs after the note and after each rename, for tests that stop there. Empty on success,
// else why not.
std::string MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside,
                      void (*step)() = nullptr);

// Completes a move aside of `file` that a killed process left half-done, before anything opens
// the file. Empty when there was none or it is done, with `aside` set to where the file went when
// there was one; else why it could not be finished.
std::string FinishMoveAside(const std::filesystem::path& file, std::filesystem::path& aside);

}  // namespace rw
