// A real PostgreSQL for the tests that need one: started by tests/db/postgres.sh in a scratch
// folder on the first use in a test process, emptied between cases, stopped when the process
// ends (the gtest environment's TearDown runs after failures too).
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/Files.h"

namespace rw::test {

class ScratchPostgres {
public:
    // The one server of this test process, started on first use; null, with why, when it cannot
    // start. `absent` is set when the PostgreSQL binaries are not installed.
    static ScratchPostgres* Get(std::string& why, bool& absent) {
        State& s = TheState();
        if (!s.tried) {
            s.tried = true;
            auto pg = std::unique_ptr<ScratchPostgres>(new ScratchPostgres());
            int rc = 0;
            pg->conninfo_ = pg->Script("start", rc);
            if (rc == 0 && !pg->conninfo_.empty()) {
                s.server = std::move(pg);
            } else {
                s.absent = rc == 3;
                s.why = "tests/db/postgres.sh start failed (" + std::to_string(rc) + ")";
            }
        }
        why = s.why;
        absent = s.absent;
        return s.server.get();
    }
    static void StopAll() { TheState().server.reset(); }

    ~ScratchPostgres() { Stop(); }
    const std::string& conninfo() const { return conninfo_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Fast shutdown and a start again on the same data and port: an outage of the database.
    bool Stop() {
        int rc = 0;
        Script("stop", rc);
        return rc == 0;
    }
    bool Start() {
        int rc = 0;
        return Script("start", rc) == conninfo_ && rc == 0;
    }

    // Runs SQL of no values (test set-up only); empty on success, else libpq's message.
    std::string Exec(const std::string& sql) const {
        PGconn* c = PQconnectdb(conninfo_.c_str());
        std::string why;
        if (PQstatus(c) != CONNECTION_OK) {
            why = PQerrorMessage(c);
        } else {
            PQsetNoticeProcessor(
                c, [](void*, const char*) {}, nullptr);
            PGresult* r = PQexec(c, sql.c_str());
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
            PQclear(r);
        }
        PQfinish(c);
        return why;
    }
    // The first column of the first row, as text ("" when none or on failure).
    std::string Value(const std::string& sql) const {
        PGconn* c = PQconnectdb(conninfo_.c_str());
        std::string out;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) out = PQgetvalue(r, 0, 0);
            PQclear(r);
        }
        PQfinish(c);
        return out;
    }
    // Every table emptied but the schema's version: a clean store for the next case.
    std::string Empty() const {
        return Exec(
            "DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables WHERE "
            "schemaname = current_schema() AND tablename <> 'schema_version' LOOP EXECUTE "
            "'TRUNCATE ' || quote_ident(t) || ' RESTART IDENTITY'; END LOOP; END $$");
    }
    // Every table of the database dropped: the next store opened makes its schema afresh.
    std::string DropAll() const {
        return Exec(
            "DROP SCHEMA public CASCADE; CREATE SCHEMA public; GRANT ALL ON SCHEMA public TO "
            "public");
    }

private:
    ScratchPostgres() = default;
    struct State {
        bool tried = false;
        bool absent = false;
        std::string why;
        std::unique_ptr<ScratchPostgres> server;
    };
    static State& TheState() {
        static State s;
        return s;
    }
    std::string Script(const char* what, int& rc) const {
        const std::string cmd = std::string(ROLLWAY_SOURCE_DIR) + "/tests/db/postgres.sh " + what +
                                " '" + folder_.path().string() + "'";
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            rc = -1;
            return "";
        }
        char line[512] = {};
        std::string out;
        if (std::fgets(line, sizeof line, p)) out = line;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const int status = pclose(p);
        rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    TempFolder folder_{"rollway-pg"};
    std::string conninfo_;
};

// Use in a test's SetUp: the server, or the test skipped when PostgreSQL is not installed (and
// failed when it is but cannot start).
#define RW_REQUIRE_POSTGRES(pg)                                                             \
    do {                                                                                    \
        std::string rwWhy;                                                                  \
        bool rwAbsent = false;                                                              \
        pg = ::rw::test::ScratchPostgres::Get(rwWhy, rwAbsent);                             \
        if (!pg && rwAbsent)                                                                \
            GTEST_SKIP() << "PostgreSQL is not installed (scripts/setup test installs it)"; \
        ASSERT_NE(pg, nullptr) << rwWhy;                                                    \
    } while (0)

}  // namespace rw::test
