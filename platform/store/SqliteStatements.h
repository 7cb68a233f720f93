// Small helpers every SQLite file of the game uses: what counts as a damaged file, an error's
// text, and scope guards for prepared and one-off statements.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace rw {

// The result codes that mean the file itself is broken (as opposed to unusable just now).
inline bool SqliteIsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The result codes that mean another connection holds the file just now.
inline bool SqliteIsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The result code's text and, when it says more, the connection's last message.
inline std::string SqliteDescribe(sqlite3* db, int rc) {
    std::string out = sqlite3_errstr(rc);
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    if (msg && out != msg) {
        out += ": ";
        out += msg;
    }
    return out;
}

inline std::string_view SqliteColumnText(sqlite3_stmt* stmt, int col) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)))
                : std::string_view();
}

// A prepared statement in use: reset, with its bindings dropped, when the scope ends, so no
// pointer to the caller's text outlives the call.
class SqliteStatementUse {
public:
    explicit SqliteStatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~SqliteStatementUse() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    SqliteStatementUse(const SqliteStatementUse&) = delete;
    SqliteStatementUse& operator=(const SqliteStatementUse&) = delete;

private:
    sqlite3_stmt* stmt_;
};

// A one-off statement, finalized on scope exit.
class SqliteQuery {
public:
    SqliteQuery(sqlite3* db, const std::string& sql) {
        rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
    }
    ~SqliteQuery() { sqlite3_finalize(stmt_); }
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        if (rc_ != SQLITE_OK && rc_ != SQLITE_ROW && rc_ != SQLITE_DONE) return rc_;
        rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    sqlite3_stmt* get() const { return stmt_; }
    std::string_view Text(int col) const { return SqliteColumnText(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

}  // namespace rw
