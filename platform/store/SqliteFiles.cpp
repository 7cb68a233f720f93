#include "platform/store/SqliteFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/store/SqliteStatements.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

// SQLite's companions of a database file; a WAL left beside a fresh file would be replayed into
// it or deleted, so they always move with their file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr std::string_view kAsideMark = ".damaged-";
// Beside the file while it is being moved aside: where it goes.
constexpr std::string_view kMovingNote = ".moving-aside";

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
    return fs::path(p.native() + std::string(suffix));
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(buf, n);
}

SqliteCheck Verdict(SqliteVerdict verdict, std::string reason, int rc = 0) {
    return {verdict, std::move(reason), rc};
}

// A failing step: damage when SQLite says the file is broken, otherwise not the file's fault.
SqliteCheck Failed(sqlite3* db, int rc, std::string_view doing) {
    return Verdict(SqliteIsDamage(rc) ? SqliteVerdict::Damaged : SqliteVerdict::Unavailable,
                   std::string(doing) + ": " + SqliteDescribe(db, rc), rc);
}

// The columns of a table as "name,name(pk)", for comparing with what the schema made.
std::string Columns(sqlite3* db, const char* table, int& rc) {
    SqliteQuery columns(
        db, std::string("SELECT name, pk FROM pragma_table_info('") + table + "') ORDER BY cid");
    std::string found;
    while ((rc = columns.Step()) == SQLITE_ROW) {
        if (!found.empty()) found += ',';
        found += columns.Text(0);
        if (sqlite3_column_int(columns.get(), 1) != 0) found += "(pk)";
    }
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    return found;
}

// A file name as an SQLite URI path: the three characters a URI gives meaning to are escaped.
std::string UriPath(const fs::path& file) {
    std::string out = "file:";
    for (const char c : fs::absolute(file).string()) {
        if (c == '%' || c == '?' || c == '#') {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[(c >> 4) & 0xf];
            out += kHex[c & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int OpenAndProbe(const std::string& name, int flags, sqlite3** db) {
    int rc = sqlite3_open_v2(name.c_str(), db, flags, nullptr);
    if (rc != SQLITE_OK) return rc;
    sqlite3_db_config(*db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    SqliteQuery probe(*db, "SELECT count(*) FROM sqlite_schema");
    rc = probe.Step();
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

}  // namespace

SqliteCheck CheckSqliteFileBeforeOpen(const fs::path& file) {
    struct stat st {};
    // A link to a file is the player's choice of where it lives, and is followed.
    if (stat(file.c_str(), &st) != 0) return {};  // missing: SQLite creates it
    if (!S_ISREG(st.st_mode)) return Verdict(SqliteVerdict::Damaged, "not a regular file");
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM) {
            return Verdict(SqliteVerdict::Unavailable,
                           std::string("this user may not read it: ") + std::strerror(err));
        }
        return Verdict(SqliteVerdict::Unavailable,
                       std::string("cannot open it: ") + std::strerror(err));
    }
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    char head[16] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof head)) {
        const ssize_t n = read(fd, head + got, sizeof head - static_cast<std::size_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    close(fd);
    if (got == 0) return {};  // an empty file is an empty database
    if (std::string_view(head, static_cast<std::size_t>(got)) != kMagic) {
        return Verdict(SqliteVerdict::Damaged, "not a database (no SQLite header)");
    }
    return {};
}

SqliteCheck CheckSqliteFile(sqlite3* db, const SqliteFileKind& kind) {
    // The first read of the file, so a non-database shows here too.
    {
        SqliteQuery q(db, "PRAGMA quick_check");
        const int rc = q.Step();
        if (rc != SQLITE_ROW) return Failed(db, rc, "checking the file");
        if (q.Text(0) != "ok") {
            return Verdict(SqliteVerdict::Damaged,
                           "integrity check failed: " + std::string(q.Text(0)));
        }
    }
    SqliteIdentity identity;
    {
        const char* step = "";
        if (const int rc = ReadSqliteIdentity(db, identity, step); rc != SQLITE_OK) {
            return Failed(db, rc, step);
        }
    }
    if (identity.fresh()) return Verdict(SqliteVerdict::Fresh, {});
    if (identity.applicationId != kind.applicationId) {
        return Verdict(SqliteVerdict::Damaged, std::string("wrong schema: not a Rollway ") +
                                                   kind.what + " file (application id " +
                                                   std::to_string(identity.applicationId) + ")");
    }
    if (identity.userVersion > kind.schemaVersion) {
        // Written by a newer build: kept untouched for when that build runs again.
        SqliteCheck newer =
            Verdict(SqliteVerdict::Unavailable, "written by a newer version of the game (schema " +
                                                    std::to_string(identity.userVersion) + ")");
        newer.newer = true;
        return newer;
    }
    if (identity.userVersion != kind.schemaVersion) {
        return Verdict(SqliteVerdict::Damaged,
                       "wrong schema: version " + std::to_string(identity.userVersion));
    }
    for (const SqliteTable& table : kind.tables) {
        int rc = SQLITE_OK;
        const std::string found = Columns(db, table.name, rc);
        if (rc != SQLITE_OK) return Failed(db, rc, "reading the schema");
        if (found != table.columns) {
            return Verdict(SqliteVerdict::Damaged, std::string("wrong schema: ") + table.name +
                                                       " table has columns [" + found + "]");
        }
    }
    return {};
}

int OpenSqliteReadOnly(const fs::path& file, sqlite3** db) {
    const int rc = OpenAndProbe(file.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, db);
    if (rc == SQLITE_OK || SqliteIsDamage(rc)) return rc;
    // A WAL file needs a -shm that this process may create; without one, read it as it stands.
    sqlite3_close_v2(*db);
    *db = nullptr;
    return OpenAndProbe(UriPath(file) + "?mode=ro&immutable=1",
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, db);
}

fs::path DamagedAsideName(const fs::path& file) {
    const fs::path base = WithSuffix(file, std::string(kAsideMark) + UtcStamp());
    auto taken = [](const fs::path& p) {
        if (Exists(p)) return true;
        for (const char* c : kCompanions) {
            if (Exists(WithSuffix(p, c))) return true;
        }
        return false;
    };
    fs::path candidate = base;
    for (int n = 2; taken(candidate); ++n) {
        std::string suffix = "-";
        suffix += std::to_string(n);
        candidate = WithSuffix(base, suffix);
    }
    return candidate;
}

std::string MoveAside(const fs::path& file, const fs::path& aside, void (*step)()) {
    // The note names where the files go, so a move cut short is finished by the next launch (and
    // only a move that this note announced: a stray -wal under an aside name proves nothing).
    const fs::path note = WithSuffix(file, kMovingNote);
    {
        std::ofstream out(note, std::ios::binary | std::ios::trunc);
        out << aside.filename().string();
        out.close();
        if (!out) return "could not write " + note.string();
    }
    if (step) step();
    std::error_code ec;
    for (const char* c : kCompanions) {
        const fs::path from = WithSuffix(file, c);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(aside, c), ec);
        if (ec) return "could not move " + from.string() + " aside: " + ec.message();
        if (step) step();
    }
    if (Exists(file)) {
        fs::rename(file, aside, ec);
        if (ec) return "could not move it to " + aside.string() + ": " + ec.message();
        if (step) step();
    }
    fs::remove(note, ec);
    return {};
}

std::string FinishMoveAside(const fs::path& file, fs::path& aside) {
    const fs::path note = WithSuffix(file, kMovingNote);
    if (!Exists(note)) return {};
    std::string name;
    {
        std::ifstream in(note, std::ios::binary);
        std::getline(in, name);
    }
    const std::string prefix = file.filename().string() + std::string(kAsideMark);
    std::error_code ec;
    if (!name.starts_with(prefix) || name.find('/') != std::string::npos) {
        // Cut short while the note itself was written: nothing had moved yet.
        fs::remove(note, ec);
        return {};
    }
    aside = file.parent_path() / name;
    return MoveAside(file, aside);
}

int ReadSqliteIdentity(sqlite3* db, SqliteIdentity& out, const char*& step) {
    struct Read {
        const char* sql;
        const char* step;
        int* value;
    };
    const Read reads[] = {
        {"PRAGMA application_id", "reading the application id", &out.applicationId},
        {"PRAGMA user_version", "reading the schema version", &out.userVersion},
        {"SELECT count(*) FROM sqlite_schema", "reading the schema", &out.objects},
    };
    for (const Read& r : reads) {
        step = r.step;
        sqlite3_stmt* q = nullptr;
        int rc = sqlite3_prepare_v2(db, r.sql, -1, &q, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(q);
        if (rc == SQLITE_ROW) *r.value = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
        if (rc != SQLITE_ROW) return rc == SQLITE_OK || rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    }
    return SQLITE_OK;
}

}  // namespace rw
