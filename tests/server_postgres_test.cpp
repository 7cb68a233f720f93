// The server on PostgreSQL: its schema's versions, many nodes sharing one queue and one set of
// boards, the real rollway-server process against a real database, and an outage of that
// database in the middle of serving.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/Crypto.h"
#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"
#include "tests/support/Files.h"
#include "tests/support/Postgres.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerCalls.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

using namespace rw::server;
using nlohmann::json;

constexpr const char* kBoard = "rollway_high_score";
const std::string kBoardPath = std::string("/v1/boards/") + kBoard;

class PostgresFixture : public testing::Test {
protected:
    void SetUp() override {
        RW_REQUIRE_POSTGRES(pg_);
        ASSERT_EQ(pg_->DropAll(), "");
    }
    std::unique_ptr<PostgresStorage> Open(std::string& error, int connections = 4) {
        return PostgresStorage::Open(pg_->conninfo(), connections, error);
    }
    ScratchPostgres* pg_ = nullptr;
};

using PostgresMigrations = PostgresFixture;

TEST_F(PostgresMigrations, AFreshDatabaseIsBroughtUpAnOpenOneKeptANewerOneRefused) {
    std::string error;
    {
        auto store = Open(error);
        ASSERT_NE(store, nullptr) << error;
        ASSERT_TRUE(store->CreateAccount("dev", "h", "Kept", 1));
    }
    const std::string version = std::to_string(PostgresStorage::SchemaVersion());
    EXPECT_EQ(pg_->Value("SELECT string_agg(version::text, ',') FROM schema_version"), version);
    {
        // Opened again (a restart, another node): nothing re-applied, nothing lost.
        auto store = Open(error);
        ASSERT_NE(store, nullptr) << error;
        EXPECT_EQ(store->FindAccountByDevice("dev")->name, "Kept");
        EXPECT_EQ(pg_->Value("SELECT count(*) FROM schema_version"), "1");
    }
    ASSERT_EQ(pg_->Exec("UPDATE schema_version SET version = version + 1"), "");
    EXPECT_EQ(Open(error), nullptr);
    EXPECT_NE(error.find("newer than this server's " + version), std::string::npos) << error;
    EXPECT_EQ(pg_->Value("SELECT name FROM accounts"), "Kept") << "a refused database is untouched";

    // A database of someone else's tables is not taken over.
    ASSERT_EQ(pg_->DropAll(), "");
    ASSERT_EQ(pg_->Exec("CREATE TABLE invoices(id INT)"), "");
    error.clear();
    EXPECT_EQ(Open(error), nullptr);
    EXPECT_NE(error.find("another program"), std::string::npos) << error;
}

TEST_F(PostgresMigrations, ALaterVersionIsAppliedToADatabaseOfAnEarlierOneWithItsData) {
    std::string error;
    std::vector<std::int64_t> ranks;
    {
        auto store = Open(error);
        ASSERT_NE(store, nullptr) << error;
        for (int i = 0; i < 30; ++i) {
            const std::int64_t a = store->CreateAccount("d" + std::to_string(i), "h", "P", 1)->id;
            server::Run run;
            run.accountId = a;
            run.board = kBoard;
            run.offline = true;
            run.week = 20456;
            std::int64_t existing = 0;
            ASSERT_EQ(
                store->AddRun(run, "r" + std::to_string(i), "r" + std::to_string(i), existing),
                NewRunRefusal::None);
            ASSERT_TRUE(store->FinishRun(run.id, RunStatus::Verified, "", (i * 97) % 400, 0));
        }
        for (int i = 1; i <= 30; ++i) ranks.push_back(store->EntryOf(kBoard, kAllTime, i)->rank);
    }
    // As a database made by the first version: no rank buckets yet.
    ASSERT_EQ(pg_->Exec("DROP TABLE rank_buckets; UPDATE schema_version SET version = 1"), "");
    auto store = Open(error);
    ASSERT_NE(store, nullptr) << error;
    EXPECT_EQ(pg_->Value("SELECT version FROM schema_version"),
              std::to_string(PostgresStorage::SchemaVersion()));
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(store->EntryOf(kBoard, kAllTime, i)->rank, ranks[i - 1]);
}

TEST_F(PostgresMigrations, NodesStartingTogetherApplyTheSchemaOnce) {
    std::atomic<int> opened{0};
    std::vector<std::thread> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.emplace_back([&] {
            std::string error;
            if (PostgresStorage::Open(pg_->conninfo(), 1, error))
                ++opened;
            else
                ADD_FAILURE() << error;
        });
    for (auto& t : nodes) t.join();
    EXPECT_EQ(opened, 6);
    EXPECT_EQ(pg_->Value("SELECT count(*) FROM schema_version"), "1");
}

TEST(ServerSqliteFile, ItsSchemaVersionIsCheckedAndAFileWithoutOneReadsAsTheFirst) {
    struct Case {
        const char* what;
        const char* pragmas;  // applied to a file the server made
        bool opens;
        const char* message;
    };
    const Case cases[] = {
        {"as made", "", true, ""},
        {"from before versions were kept", "PRAGMA user_version=0", true, ""},
        {"of a newer server", "PRAGMA user_version=99", false, "newer than this server's"},
        {"another program's", "PRAGMA application_id=7", false, "another program's"},
    };
    for (const Case& c : cases) {
        TempFolder folder("rollway-sqlite-version");
        const std::string path = (folder.path() / "s.sqlite").string();
        std::string error;
        {
            auto store = SqliteStorage::Open(path, 1, error);
            ASSERT_NE(store, nullptr) << error;
            ASSERT_TRUE(store->CreateAccount("dev", "h", "Kept", 1));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.pragmas, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        error.clear();
        auto store = SqliteStorage::Open(path, 1, error);
        EXPECT_EQ(store != nullptr, c.opens) << c.what << ": " << error;
        if (store) {
            EXPECT_EQ(store->FindAccountByDevice("dev")->name, "Kept") << c.what;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
}

// Two stores on one database: two server nodes.
class PostgresNodes : public PostgresFixture {
protected:
    void SetUp() override {
        PostgresFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string error;
        a_ = Open(error, 6);
        ASSERT_NE(a_, nullptr) << error;
        b_ = Open(error, 6);
        ASSERT_NE(b_, nullptr) << error;
    }
    std::int64_t NewRun(Storage& s, std::int64_t account, std::uint64_t seed) {
        server::Run run;
        run.accountId = account;
        run.board = kBoard;
        run.seed = seed;
        run.offline = true;
        run.week = 20456;
        std::int64_t existing = 0;
        const std::string replay = "r" + std::to_string(account) + "/" + std::to_string(seed);
        EXPECT_EQ(s.AddRun(run, replay, replay, existing), NewRunRefusal::None);
        return run.id;
    }
    std::unique_ptr<PostgresStorage> a_, b_;
};

TEST_F(PostgresNodes, ClaimingTogetherNoRunIsTakenTwiceAndEachCountsOnce) {
    const std::int64_t account = a_->CreateAccount("dev", "h", "P", 1)->id;
    constexpr int kRuns = 60;
    std::map<std::int64_t, std::int64_t> scoreOf;
    for (int i = 0; i < kRuns; ++i)
        scoreOf[NewRun(i % 2 ? *a_ : *b_, account, static_cast<std::uint64_t>(i + 1))] =
            100 + (i * 37) % kRuns;
    std::mutex m;
    std::map<std::int64_t, int> claims;
    std::vector<std::thread> verifiers;
    for (int t = 0; t < 8; ++t)
        verifiers.emplace_back([&, t] {
            Storage& s = t % 2 ? static_cast<Storage&>(*a_) : *b_;
            const std::string node = t % 2 ? "node-a" : "node-b";
            while (true) {
                const std::vector<std::int64_t> got = s.ClaimRuns(node, 2, 600, 1000);
                if (got.empty()) return;
                for (const std::int64_t id : got) {
                    {
                        std::lock_guard lock(m);
                        ++claims[id];
                    }
                    EXPECT_TRUE(s.FinishRun(id, RunStatus::Verified, "", scoreOf.at(id), 1));
                }
            }
        });
    for (auto& t : verifiers) t.join();
    ASSERT_EQ(claims.size(), static_cast<std::size_t>(kRuns));
    for (const auto& [id, n] : claims) EXPECT_EQ(n, 1) << "run " << id;
    EXPECT_TRUE(a_->PendingRuns().empty());
    // The best of the player's runs stands, the earliest of those that reach it.
    std::int64_t best = 0, bestRun = 0;
    for (const auto& [id, score] : scoreOf)
        if (score > best) best = score, bestRun = id;
    for (Storage* s : {static_cast<Storage*>(a_.get()), static_cast<Storage*>(b_.get())}) {
        const std::optional<Entry> e = s->EntryOf(kBoard, kAllTime, account);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->score, best);
        EXPECT_EQ(e->runId, bestRun);
        EXPECT_EQ(s->Players(kBoard, kAllTime), 1);
    }
}

TEST_F(PostgresNodes, ARunOfANodeThatDiedGoesToAnotherOnceItsLeaseRunsOutAndCountsOnce) {
    const std::int64_t account = a_->CreateAccount("dev", "h", "P", 1)->id;
    const std::int64_t run = NewRun(*a_, account, 5);
    ASSERT_EQ(a_->ClaimRuns("node-a", 1, 30, 1000), std::vector<std::int64_t>{run});
    EXPECT_TRUE(b_->ClaimRuns("node-b", 1, 30, 1029).empty()) << "node-a's lease still holds";
    ASSERT_EQ(b_->ClaimRuns("node-b", 1, 30, 1030), std::vector<std::int64_t>{run});
    // node-a was only slow: both verdicts arrive, at the same moment; the run counts once.
    std::thread late([&] { EXPECT_TRUE(a_->FinishRun(run, RunStatus::Verified, "", 40, 4)); });
    EXPECT_TRUE(b_->FinishRun(run, RunStatus::Verified, "", 40, 4));
    late.join();
    EXPECT_EQ(b_->Players(kBoard, kAllTime), 1);
    EXPECT_EQ(b_->Players(kBoard, 20456), 1);
    EXPECT_EQ(pg_->Value("SELECT players FROM board_counts WHERE period = 0"), "1");
}

TEST_F(PostgresNodes, ATicketSentManyTimesAtOnceIsUsedOnce) {
    const std::int64_t account = a_->CreateAccount("dev", "h", "P", 1)->id;
    a_->AddTicket({"ticket-1", account, 77, 1, 9999});
    std::atomic<int> stored{0}, used{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 10; ++i)
        clients.emplace_back([&, i] {
            Storage& s = i % 2 ? static_cast<Storage&>(*a_) : *b_;
            server::Run run;
            run.accountId = account;
            run.board = kBoard;
            run.seed = 77;
            run.ticketId = "ticket-1";
            run.week = 20456;
            std::int64_t existing = 0;
            const std::string replay = "replay-" + std::to_string(i);
            const NewRunRefusal r = s.AddRun(run, replay, replay, existing);
            if (r == NewRunRefusal::None) ++stored;
            if (r == NewRunRefusal::TicketUsed) ++used;
        });
    for (auto& t : clients) t.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(used, 9);
    EXPECT_EQ(pg_->Value("SELECT count(*) FROM runs"), "1");
}

// A client's retry racing its first try on another node: every copy of one replay is that run,
// never refused as a used seed or ticket (the first copy's commit can land between the other's
// look for the replay and its look for the seed or the ticket).
TEST_F(PostgresNodes, OneReplaySentManyTimesAtOnceIsOneRunForEveryCopy) {
    const std::int64_t account = a_->CreateAccount("dev", "h", "P", 1)->id;
    struct Case {
        const char* what;
        bool offline;
    };
    const Case cases[] = {{"offline", true}, {"with a ticket", false}};
    std::uint64_t seed = 1000;
    for (const Case& c : cases) {
        for (int round = 0; round < 15; ++round) {
            ++seed;
            const std::string ticket = "ticket-" + std::to_string(seed);
            if (!c.offline) a_->AddTicket({ticket, account, seed, 1, 9999});
            const std::string replay = "replay-" + std::to_string(seed);
            std::mutex m;
            std::map<NewRunRefusal, int> answers;
            std::set<std::int64_t> runs;
            std::vector<std::thread> clients;
            for (int i = 0; i < 8; ++i)
                clients.emplace_back([&, i] {
                    Storage& s = i % 2 ? static_cast<Storage&>(*a_) : *b_;
                    server::Run run;
                    run.accountId = account;
                    run.board = kBoard;
                    run.seed = seed;
                    run.offline = c.offline;
                    if (!c.offline) run.ticketId = ticket;
                    run.week = 20456;
                    std::int64_t existing = 0;
                    const NewRunRefusal r = s.AddRun(run, replay, replay, existing);
                    std::lock_guard lock(m);
                    ++answers[r];
                    if (r == NewRunRefusal::None) runs.insert(run.id);
                    if (r == NewRunRefusal::Duplicate) runs.insert(existing);
                });
            for (auto& t : clients) t.join();
            EXPECT_EQ(answers[NewRunRefusal::None], 1) << c.what << " round " << round;
            EXPECT_EQ(answers[NewRunRefusal::Duplicate], 7) << c.what << " round " << round;
            EXPECT_EQ(runs.size(), 1u) << c.what << " round " << round;
        }
    }
    EXPECT_EQ(pg_->Value("SELECT count(*) FROM runs"), "30");
}

TEST_F(PostgresNodes, WhatOneNodeChangesTheOthersBoardsShowWithinAMoment) {
    const std::int64_t account = a_->CreateAccount("dev", "h", "P", 1)->id;
    const std::uint64_t seen = b_->BoardsVersion();
    ASSERT_TRUE(a_->FinishRun(NewRun(*a_, account, 1), RunStatus::Verified, "", 10, 1));
    bool changed = false;
    for (int i = 0; i < 100 && !changed; ++i) {
        changed = b_->BoardsVersion() != seen;
        if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(changed) << "node b would serve its cached pages forever";
}

TEST(PostgresDescribe, ALogLineShowsWhereTheDatabaseIsNeverItsPassword) {
    struct Case {
        std::string conninfo;
        std::string shown;
    };
    const Case cases[] = {
        {"host=db.example port=5433 dbname=rollway user=rw password=hunter2",
         "PostgreSQL db.example:5433 database rollway"},
        {"postgresql://rw:hunter2@db.example:5433/rollway?sslmode=require",
         "PostgreSQL db.example:5433 database rollway"},
        {"dbname=rollway password='hunter2'", "PostgreSQL (default host) database rollway"},
        {"host='unclosed password=hunter2", "PostgreSQL (an unreadable connection string)"},
    };
    for (const Case& c : cases) {
        const std::string shown = PostgresStorage::Describe(c.conninfo);
        EXPECT_EQ(shown, c.shown) << c.conninfo;
        EXPECT_EQ(shown.find("hunter2"), std::string::npos) << c.conninfo;
    }
}

// The real server on the scratch database.
class PostgresServer : public PostgresFixture {
protected:
    std::vector<std::string> Sets() const {
        return {"storage.kind=postgres", "storage.postgres=" + pg_->conninfo()};
    }
};

TEST_F(PostgresServer, TwoNodesOnOneDatabaseServeTheSamePlayersRunsAndBoards) {
    ServerProcess a(Sets());
    ServerProcess b(Sets());
    const Player ann = SignIn(a, "device-pg-a", "Ann");
    const Player bo = SignIn(b, "device-pg-b", "Bo");
    // Signed in on one node, served by the other.
    EXPECT_EQ(b.Get("/v1/me", ann.token).Json()["name"], "Ann");
    const HttpReply ra = SubmitOffline(a, ann, RecordedReplay(7, 1200));
    const HttpReply rb = SubmitOffline(b, bo, RecordedReplay(7, 900));
    ASSERT_EQ(ra.status, 202) << ra.body;
    ASSERT_EQ(rb.status, 202) << rb.body;
    const json runA = Settled(b, ann, ra.Json()["run_id"]);
    ASSERT_EQ(runA["status"], "verified") << runA.dump();
    EXPECT_EQ(runA["score"], DecodedReplay(RecordedReplay(7, 1200)).score);
    ASSERT_EQ(Settled(a, bo, rb.Json()["run_id"])["status"], "verified");
    // The same replay again on the other node: the first submission's answer, not a second run.
    const HttpReply again = SubmitOffline(b, ann, RecordedReplay(7, 1200));
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.Json()["run_id"], ra.Json()["run_id"]);

    for (const ServerProcess* s : {&a, &b}) {
        for (const char* period : {"all", "week"}) {
            const json board = s->Get(kBoardPath + "?period=" + period).Json();
            ASSERT_EQ(board["entries"].size(), 2u) << board.dump();
            EXPECT_EQ(board["players"], 2);
            EXPECT_EQ(board["entries"][0]["name"], "Ann");
            EXPECT_EQ(board["entries"][1]["name"], "Bo");
            EXPECT_EQ(s->Get(board["entries"][0]["replay"]).body, RecordedReplay(7, 1200));
        }
        const json me = s->Get(kBoardPath + "/me", bo.token).Json();
        EXPECT_EQ(me["rank"], 2);
        EXPECT_EQ(me["around"].size(), 2u);
    }
    // A ticket given by one node, its run sent to the other; sent again, refused.
    const json t = b.Post("/v1/tickets", json::object(), bo.token).Json();
    const std::uint64_t seed = std::stoull(t["seed"].get<std::string>());
    const auto ticketed = [&](int frames) {
        return a.Post("/v1/runs",
                      {{"board", kBoard},
                       {"ticket", t["ticket"]},
                       {"replay", server::ToBase64(RecordedReplay(seed, frames))}},
                      bo.token);
    };
    const HttpReply rt = ticketed(30);
    ASSERT_EQ(rt.status, 202) << rt.body;
    EXPECT_EQ(Settled(b, bo, rt.Json()["run_id"])["status"], "verified");
    const HttpReply reused = ticketed(31);
    EXPECT_EQ(reused.status, 422) << reused.body;
    EXPECT_NE(reused.body.find("already been used"), std::string::npos) << reused.body;

    // A node restarted keeps nothing of its own: everything is still there.
    a.Restart();
    EXPECT_EQ(a.Get(kBoardPath + "/me", ann.token).Json()["rank"], 1);
    EXPECT_EQ(b.Stop(), 0);
    EXPECT_EQ(a.Stop(), 0);
}

TEST_F(PostgresServer, WhileTheDatabaseIsDownRequestsGet503ThenTheSameProcessServesAgain) {
    ServerProcess s(Sets());
    const Player p = SignIn(s, "device-outage", "Out");
    // Acknowledged just before the outage: kept, and verified once the database is back.
    const HttpReply before = SubmitOffline(s, p, RecordedReplay(7, 600));
    ASSERT_EQ(before.status, 202) << before.body;
    EXPECT_EQ(s.Get("/readyz").status, 200);
    ASSERT_TRUE(pg_->Stop());
    const HttpCall calls[] = {
        {"GET", "/readyz"},  // so a balancer that asks sends the node nothing meanwhile
        {"GET", kBoardPath},
        {"GET", "/v1/me", "", p.token},
        {"POST", "/v1/signin",
         json{{"device_id", "device-new"}, {"secret", "secret-of-device-new"}}.dump()},
        {"POST", "/v1/runs",
         json{{"board", kBoard},
              {"offline", true},
              {"replay", server::ToBase64(RecordedReplay(8, 600))}}
             .dump(),
         p.token},
    };
    for (const HttpCall& call : calls) {
        const HttpReply r = s.Call(call);
        EXPECT_EQ(r.status, 503) << call.method << " " << call.target << ": " << r.body;
        EXPECT_FALSE(r.Header("retry-after").empty()) << call.target;
    }
    ASSERT_TRUE(pg_->Start());
    EXPECT_EQ(s.Get("/readyz").status, 200);
    EXPECT_EQ(s.Get("/v1/me", p.token).status, 200);
    const json run = Settled(s, p, before.Json()["run_id"]);
    EXPECT_EQ(run["status"], "verified") << run.dump();
    EXPECT_EQ(s.Get(kBoardPath).Json()["players"], 1);
    // Refused during the outage, so not stored: sent again, it is a new run.
    EXPECT_EQ(SubmitOffline(s, p, RecordedReplay(8, 600)).status, 202);
    EXPECT_EQ(pg_->Value("SELECT count(*) FROM accounts"), "1");
}

TEST_F(PostgresServer, ARunHeldByANodeThatIsGoneIsVerifiedByAnother) {
    struct Case {
        const char* what;
        const char* holder;
        std::int64_t leaseSeconds;
        const char* node;  // the server's server.node
    };
    const Case cases[] = {
        {"killed mid-verification: its lease runs out", "node-killed", 2, "node-other"},
        {"started again under its name: its old claims are handed back", "node-x", 600, "node-x"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pg_->DropAll(), "");
        std::string error;
        auto store = Open(error);
        ASSERT_NE(store, nullptr) << error;
        const std::int64_t account = store->CreateAccount(c.what, "h", "P", 1)->id;
        server::Run run;
        run.accountId = account;
        run.board = kBoard;
        run.offline = true;
        run.week = 20456;
        std::int64_t existing = 0;
        const std::string replay = RecordedReplay(7, 600);
        ASSERT_EQ(store->AddRun(run, replay, server::Sha256(replay), existing),
                  NewRunRefusal::None);
        ASSERT_EQ(store->ClaimRuns(c.holder, 1, c.leaseSeconds, std::time(nullptr)).size(), 1u);

        std::vector<std::string> sets = Sets();
        sets.push_back(std::string("server.node=") + c.node);
        ServerProcess s(sets);
        json j;
        for (int i = 0; i < 500; ++i) {
            const HttpReply r = s.Get("/v1/runs/" + std::to_string(run.id));
            j = r.Json();
            if (r.status == 200 && j.value("status", "") == "verified") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(j.value("status", ""), "verified") << c.what << ": " << j.dump();
        EXPECT_EQ(s.Get(kBoardPath).Json()["players"], 1) << c.what;
    }
}

TEST_F(PostgresServer, AServerThatCannotUseItsDatabaseSaysWhyWithoutThePassword) {
    const std::string port = pg_->conninfo().substr(pg_->conninfo().find("port=") + 5, 5);
    struct Case {
        std::vector<std::string> sets;
        std::string says;
    };
    const Case cases[] = {
        {{"storage.kind=postgres"}, "needs storage.postgres"},
        {{"storage.kind=postgres", "storage.postgres=host=127.0.0.1 port=" + port +
                                       " dbname=rollway user=stranger password=hunter2"},
         "stranger"},
        {{"storage.kind=oracle"}, "storage.kind"},
        {{"storage.kind=postgres", "storage.postgres=host=127.0.0.1 passwordhunter2"},
         "not a connection string"},
    };
    TempFolder folder("rollway-pg-refused");
    WriteBytes(folder.path() / "key",
               "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
    for (const Case& c : cases) {
        std::string cmd = std::string(ROLLWAY_SERVER_BINARY) + " --port 0 --data '" +
                          (folder.path() / "data").string() +
                          "' --set 'server.ticketKeyFile=" + (folder.path() / "key").string() + "'";
        for (const std::string& s : c.sets) cmd += " --set '" + s + "'";
        const auto [status, out] = RunCommand(cmd + " 2>&1");
        EXPECT_NE(status, 0) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace rw::test
