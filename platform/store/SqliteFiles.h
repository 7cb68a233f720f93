// What the game's SQLite files share on disk: telling a file that is plainly not a database apart
// before SQLite touches it, and moving a damaged one aside, companions and all, so nothing the
// player had is ever deleted.
#pragma once

#include <filesystem>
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

// Why `file` cannot be a database at all (it has bytes but no SQLite header), or empty when it may
// be one: missing, empty and unreadable files are left for SQLite to report. SQLite would already
// open (and on close, tidy away) a -wal beside a file it cannot read, and that -wal must stay with
// the damaged file.
std::string SqliteHeaderProblem(const std::filesystem::path& file);

// A name beside `file`, <file>.damaged-<UTC time>[-n], that neither it nor any companion of it
// (-wal, -shm, -journal) takes yet.
std::filesystem::path DamagedAsideName(const std::filesystem::path& file);

// Renames `file` and its companions to `aside`; never deletes. Empty on success, else why not.
std::string MoveAside(const std::filesystem::path& file, const std::filesystem::path& aside);

}  // namespace rw
