#include "platform/store/SqliteFiles.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string_view>
#include <system_error>

namespace rw {

namespace fs = std::filesystem;

namespace {

// SQLite's companions of a database file; a WAL left beside a fresh file would be replayed into
// it, so they always move with their file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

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

}  // namespace

std::string SqliteHeaderProblem(const fs::path& file) {
    constexpr std::string_view kMagic("SQLite format 3\0", 16);
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    char head[16] = {};
    in.read(head, sizeof head);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return {};  // an empty file is an empty database
    if (std::string_view(head, got) != kMagic) return "not a database (no SQLite header)";
    return {};
}

fs::path DamagedAsideName(const fs::path& file) {
    const fs::path base = WithSuffix(file, ".damaged-" + UtcStamp());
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

std::string MoveAside(const fs::path& file, const fs::path& aside) {
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) return "could not move it to " + aside.string() + ": " + ec.message();
    for (const char* c : kCompanions) {
        const fs::path from = WithSuffix(file, c);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(aside, c), ec);
        if (ec) {
            return "moved it to " + aside.string() + " but could not move " + from.string() + ": " +
                   ec.message();
        }
    }
    return {};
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
