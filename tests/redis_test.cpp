// The boards over Redis: the same board cases on the embedded store alone and on Redis over it,
// then what only Redis brings: rebuilds after Redis is emptied, expired weeks, two nodes on one
// Redis, shared rate limits and sessions, a Redis restarted under the client. Each suite starts a
// real redis-server of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/Crypto.h"
#include "server/RateLimiter.h"
#include "server/RedisClient.h"
#include "server/RedisRanks.h"
#include "server/SqliteStorage.h"
#include "server/Week.h"
#include "tests/support/Files.h"
#include "tests/support/RedisProcess.h"

namespace rw::server {
namespace {

using test::RedisProcess;
using test::TempFolder;

constexpr const char* kBoard = "high";
// A week a year from now (Redis expires keys by its own clock), and a clock inside it, so it and
// the one before are kept in Redis.
const std::int64_t kWeek = WeekOf(std::time(nullptr)) + 52 * 7;
const std::int64_t kNow = (kWeek + 3) * 86400;

// An embedded store in a scratch folder, and optionally Redis over it as one node or more.
class Stores {
public:
    explicit Stores(RedisProcess* redis) {
        std::string error;
        sqlite_ = SqliteStorage::Open((folder_.path() / "s.sqlite").string(), 4, error);
        EXPECT_TRUE(sqlite_) << error;
        if (redis) {
            client_ = RedisClient::Connect(redis->url(), 4, error);
            EXPECT_TRUE(client_) << error;
            client_->Command({"FLUSHALL"});
            AddNode();
        }
    }
    RedisRanks& AddNode(std::int64_t now = kNow) {
        RedisRanksSettings s;
        s.boards = {kBoard};
        s.rebuildPage = 4;  // several pages even for a small board
        s.now = [now] { return now; };
        nodes_.push_back(std::make_unique<RedisRanks>(*sqlite_, *client_, s));
        return *nodes_.back();
    }
    Storage& store() { return nodes_.empty() ? static_cast<Storage&>(*sqlite_) : *nodes_[0]; }
    SqliteStorage& inner() { return *sqlite_; }
    RedisClient& redis() { return *client_; }
    RedisRanks& node(std::size_t i) { return *nodes_.at(i); }

    // A player and a verified run of `score` in `week`; the run's id.
    std::int64_t Player(const std::string& name) {
        const auto a = store().CreateAccount("device-" + name, "hash", name, 1);
        EXPECT_TRUE(a);
        return a ? a->id : 0;
    }
    std::int64_t AddRun(std::int64_t account, std::int64_t week = kWeek) {
        Run run;
        run.accountId = account;
        run.board = kBoard;
        run.seed = ++seed_;
        run.offline = true;
        run.week = week;
        run.receivedAt = week * 86400;
        std::int64_t existing = 0;
        EXPECT_EQ(store().AddRun(run, "replay", "hash-" + std::to_string(seed_), existing),
                  NewRunRefusal::None);
        return run.id;
    }
    void Finish(std::int64_t run, std::int64_t score, Storage* via = nullptr) {
        EXPECT_TRUE(
            (via ? *via : store()).FinishRun(run, RunStatus::Verified, "", score, score / 10));
    }

private:
    TempFolder folder_{"rollway-boards"};
    std::unique_ptr<SqliteStorage> sqlite_;
    std::unique_ptr<RedisClient> client_;
    std::vector<std::unique_ptr<RedisRanks>> nodes_;
    std::uint64_t seed_ = 0;
};

std::vector<std::int64_t> Accounts(const std::vector<Entry>& entries) {
    std::vector<std::int64_t> out;
    for (const Entry& e : entries) out.push_back(e.accountId);
    return out;
}

// Everything a board view shows, page by page, for comparing two readings of it.
std::vector<std::string> Reading(Storage& s, std::int64_t period, int page = 3) {
    std::vector<std::string> out;
    std::optional<BoardCursor> after;
    for (;;) {
        const std::vector<Entry> entries = s.Top(kBoard, period, page, after);
        for (const Entry& e : entries)
            out.push_back(std::to_string(e.rank) + " " + std::to_string(e.accountId) + " " +
                          e.name + " " + std::to_string(e.score) + " " + std::to_string(e.coins) +
                          " " + std::to_string(e.runId));
        if (static_cast<int>(entries.size()) < page) break;
        after = BoardCursor{entries.back().score, entries.back().runId, entries.back().rank};
    }
    out.push_back("players " + std::to_string(s.Players(kBoard, period)));
    return out;
}

// --- The board cases, on the embedded store alone and on Redis over it ---

class BoardContract : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { redis_ = new RedisProcess(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    void SetUp() override {
        if (GetParam()) {
            ASSERT_TRUE(redis_->running());
        }
        stores_ = std::make_unique<Stores>(GetParam() ? redis_ : nullptr);
    }
    Storage& s() { return stores_->store(); }
    static RedisProcess* redis_;
    std::unique_ptr<Stores> stores_;
};
RedisProcess* BoardContract::redis_ = nullptr;

TEST_P(BoardContract, OneBestPerPlayerTiesToTheEarlierRunPagesAndAround) {
    Stores& st = *stores_;
    std::vector<std::int64_t> p;
    for (int i = 0; i < 6; ++i) p.push_back(st.Player("P" + std::to_string(i)));
    // Runs made in this order (so their ids rise), verified in the order of `finish`.
    struct Step {
        int player;
        std::int64_t score;
    };
    const Step runs[] = {
        {4, 500}, {0, 500}, {1, 700}, {2, 500}, {3, 900}, {0, 300},  // lower: never replaces 500
        {5, 700},  // ties player 1's 700, later: ranks after it
        {4, 500},  // the same score again, later: the earlier run stays
        {2, 200},
    };
    std::vector<std::int64_t> ids;
    for (const Step& r : runs) ids.push_back(st.AddRun(p[r.player]));
    // What counts is which run was made first, not which was verified first: player 4's later
    // 500 is verified before its earlier one, player 2's 200 before its 500.
    const int finish[] = {1, 2, 4, 5, 6, 7, 0, 8, 3};
    for (const int i : finish) st.Finish(ids[i], runs[i].score);

    // 900 (P3), 700 (P1 before P5), 500 (P4's first run, then P0, then P2).
    const std::vector<std::int64_t> expected{p[3], p[1], p[5], p[4], p[0], p[2]};
    for (const std::int64_t period : {kAllTime, kWeek}) {
        EXPECT_EQ(Accounts(s().Top(kBoard, period, 10, std::nullopt)), expected) << period;
        EXPECT_EQ(s().Players(kBoard, period), 6);
        const std::vector<std::string> all = Reading(s(), period, 100);
        for (const int pageSize : {1, 2, 4}) EXPECT_EQ(Reading(s(), period, pageSize), all);
        for (std::size_t r = 0; r < expected.size(); ++r) {
            const auto e = s().EntryOf(kBoard, period, expected[r]);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->rank, static_cast<std::int64_t>(r) + 1);
        }
        const auto two = s().EntryOf(kBoard, period, p[2]);
        ASSERT_TRUE(two);
        EXPECT_EQ(two->runId, ids[3]);
        EXPECT_EQ(two->score, 500);
        EXPECT_EQ(two->coins, 50);
        EXPECT_EQ(s().EntryOf(kBoard, period, p[4])->runId, ids[0]);
        EXPECT_EQ(s().EntryOf(kBoard, period, p[0])->score, 500);
        EXPECT_EQ(s().EntryOf(kBoard, period, p[0])->name, "P0");
    }
    EXPECT_EQ(s().Players(kBoard, kWeek - 7), 0);
    EXPECT_TRUE(s().Top(kBoard, kWeek - 7, 10, std::nullopt).empty());

    struct Around {
        std::int64_t account;
        int span;
        std::vector<std::int64_t> accounts;
        std::int64_t firstRank;
    };
    const Around cases[] = {
        {p[0], 1, {p[4], p[0], p[2]}, 4},
        {p[3], 2, {p[3], p[1], p[5]}, 1},
        {p[4], 5, {p[3], p[1], p[5], p[4], p[0], p[2]}, 1},
        {p[2], 0, {p[2]}, 6},
    };
    for (const Around& c : cases) {
        const std::vector<Entry> around = s().Around(kBoard, kAllTime, c.account, c.span);
        EXPECT_EQ(Accounts(around), c.accounts) << c.account << " " << c.span;
        if (!around.empty()) {
            EXPECT_EQ(around[0].rank, c.firstRank);
        }
    }
    EXPECT_TRUE(s().Around(kBoard, kAllTime, 999, 5).empty());
    EXPECT_FALSE(s().EntryOf(kBoard, kAllTime, 999));
}

TEST_P(BoardContract, ACursorPastAnEntryThatMovedStillPagesOn) {
    Stores& st = *stores_;
    std::vector<std::int64_t> p;
    for (int i = 0; i < 5; ++i) {
        p.push_back(st.Player("P" + std::to_string(i)));
        st.Finish(st.AddRun(p.back()), 100 * (5 - i));
    }
    const std::vector<Entry> first = s().Top(kBoard, kAllTime, 2, std::nullopt);
    ASSERT_EQ(first.size(), 2u);
    // The cursor's own entry betters itself before the next page is read.
    st.Finish(st.AddRun(p[1]), 1000);
    const BoardCursor cur{first[1].score, first[1].runId, first[1].rank};
    EXPECT_EQ(Accounts(s().Top(kBoard, kAllTime, 10, cur)),
              (std::vector<std::int64_t>{p[2], p[3], p[4]}));
}

TEST_P(BoardContract, RenamesShowAndDeletedAccountsLeaveEveryView) {
    Stores& st = *stores_;
    const std::int64_t a = st.Player("Ann"), b = st.Player("Bob");
    st.Finish(st.AddRun(a), 300);
    st.Finish(st.AddRun(b), 200);
    st.Finish(st.AddRun(b, kWeek - 7), 100);
    const std::uint64_t before = s().BoardsVersion();
    ASSERT_TRUE(s().RenameAccount(a, "Anna"));
    EXPECT_NE(s().BoardsVersion(), before);
    EXPECT_EQ(s().Top(kBoard, kAllTime, 10, std::nullopt).at(0).name, "Anna");
    EXPECT_EQ(s().Players(kBoard, kWeek - 7), 1);

    const std::uint64_t mid = s().BoardsVersion();
    ASSERT_TRUE(s().DeleteAccount(b));
    EXPECT_NE(s().BoardsVersion(), mid);
    for (const std::int64_t period : {kAllTime, kWeek, kWeek - 7}) {
        EXPECT_EQ(Accounts(s().Top(kBoard, period, 10, std::nullopt)),
                  period == kWeek - 7 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{a})
            << period;
        EXPECT_EQ(s().Players(kBoard, period), period == kWeek - 7 ? 0 : 1) << period;
        EXPECT_FALSE(s().EntryOf(kBoard, period, b)) << period;
    }
    EXPECT_FALSE(s().DeleteAccount(b));
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardContract, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                             return i.param ? "RedisOverSqlite" : "Sqlite";
                         });

// --- Only with Redis ---

class RedisBoards : public testing::Test {
protected:
    static void SetUpTestSuite() { redis_ = new RedisProcess(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(redis_->running());
        st_ = std::make_unique<Stores>(redis_);
    }
    // Ten players, scores 100 to 1000, on this week's and the all-time views.
    std::vector<std::int64_t> Fill() {
        std::vector<std::int64_t> p;
        for (int i = 0; i < 10; ++i) {
            p.push_back(st_->Player("P" + std::to_string(i)));
            st_->Finish(st_->AddRun(p.back()), 100 * (i + 1));
        }
        return p;
    }
    static RedisProcess* redis_;
    std::unique_ptr<Stores> st_;
};
RedisProcess* RedisBoards::redis_ = nullptr;

TEST_F(RedisBoards, EmptiedRedisIsReadThroughTheStoreAtOnceThenRebuiltAndServed) {
    const std::vector<std::int64_t> p = Fill();
    RedisRanks& node = st_->node(0);
    const auto all = Reading(st_->inner(), kAllTime), week = Reading(st_->inner(), kWeek);
    ASSERT_EQ(Reading(node, kAllTime), all);  // built as the first runs came: an empty board
    node.WaitUntilSettled();

    st_->redis().Command({"FLUSHALL"});
    const auto before = node.counts();
    EXPECT_EQ(Reading(node, kAllTime), all);
    EXPECT_EQ(Reading(node, kWeek), week);
    EXPECT_EQ(node.EntryOf(kBoard, kAllTime, p[3])->rank, 7);
    EXPECT_GT(node.counts().fromInner, before.fromInner);

    node.WaitUntilSettled();
    EXPECT_GE(node.counts().rebuilds, before.rebuilds + 2);
    const auto rebuilt = node.counts();
    EXPECT_EQ(Reading(node, kAllTime), all);
    EXPECT_EQ(Reading(node, kWeek), week);
    EXPECT_EQ(Accounts(node.Around(kBoard, kWeek, p[3], 1)),
              (std::vector<std::int64_t>{p[4], p[3], p[2]}));
    EXPECT_EQ(node.counts().fromInner, rebuilt.fromInner);
    EXPECT_GT(node.counts().fromRedis, rebuilt.fromRedis);
    EXPECT_EQ(st_->redis().Command({"ZCARD", "rw:board:high:0"}).integer, 10);

    // A run ranked while the view was missing, and one after, both count.
    st_->redis().Command({"FLUSHALL"});
    st_->Finish(st_->AddRun(p[0]), 5000);
    EXPECT_EQ(node.Top(kBoard, kAllTime, 1, std::nullopt).at(0).accountId, p[0]);
    node.WaitUntilSettled();
    st_->Finish(st_->AddRun(p[1]), 6000);
    EXPECT_EQ(Accounts(node.Top(kBoard, kAllTime, 2, std::nullopt)),
              (std::vector<std::int64_t>{p[1], p[0]}));
    EXPECT_EQ(Reading(node, kAllTime), Reading(st_->inner(), kAllTime));
}

TEST_F(RedisBoards, AVerifiedRunTakesItsPlayersNameAlongAndARenameStillWins) {
    const std::vector<std::int64_t> p = Fill();
    for (std::size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(st_->redis().Command({"HGET", "rw:names", std::to_string(p[i])}).text,
                  "P" + std::to_string(i));
    ASSERT_TRUE(st_->store().RenameAccount(p[0], "Renamed"));
    st_->Finish(st_->AddRun(p[0]), 5000);
    EXPECT_EQ(st_->redis().Command({"HGET", "rw:names", std::to_string(p[0])}).text, "Renamed");
    EXPECT_EQ(st_->store().Top(kBoard, kAllTime, 1, std::nullopt).at(0).name, "Renamed");
}

TEST_F(RedisBoards, TheBoardsVersionNeverComesBackAfterRedisIsEmptied) {
    // A first page cached at a version must not be served again when an emptied Redis's count
    // climbs back to the same number.
    RedisRanks& node = st_->node(0);
    std::set<std::uint64_t> seen{node.BoardsVersion()};
    std::vector<std::int64_t> p;
    for (int i = 0; i < 5; ++i) {
        p.push_back(st_->Player("P" + std::to_string(i)));
        st_->Finish(st_->AddRun(p.back()), 100 * (i + 1));
        seen.insert(node.BoardsVersion());
    }
    node.WaitUntilSettled();
    seen.insert(node.BoardsVersion());
    st_->redis().Command({"FLUSHALL"});
    for (int i = 0; i < 5; ++i) {
        const std::uint64_t v = node.BoardsVersion();
        EXPECT_FALSE(seen.count(v)) << i << ": " << v;
        st_->Finish(st_->AddRun(p[i]), 1000 * (i + 1));
    }
    node.WaitUntilSettled();
    EXPECT_FALSE(seen.count(node.BoardsVersion()));
}

TEST_F(RedisBoards, AViewBehindTheStoreIsRebuiltAtStart) {
    const std::vector<std::int64_t> p = Fill();
    st_->node(0).WaitUntilSettled();
    // Redis lost a player (as a restore of an older snapshot would): the counts disagree.
    st_->redis().Command({"ZREM", "rw:board:high:0", std::to_string(p[5])});
    RedisRanks& node = st_->AddNode();
    node.CheckViews();
    node.WaitUntilSettled();
    EXPECT_EQ(Reading(node, kAllTime), Reading(st_->inner(), kAllTime));
    EXPECT_EQ(st_->redis().Command({"ZCARD", "rw:board:high:0"}).integer, 10);
}

TEST_F(RedisBoards, WeeksExpireFromRedisAndAreReadFromTheStore) {
    const std::vector<std::int64_t> p = Fill();
    RedisRanks& node = st_->node(0);
    node.WaitUntilSettled();
    const std::string week = "rw:board:high:" + std::to_string(kWeek);
    // The week's keys expire three weeks after its end.
    const std::int64_t ttl = st_->redis().Command({"EXPIRETIME", week}).integer;
    EXPECT_EQ(ttl, (kWeek + 7 + 21) * 86400);
    EXPECT_EQ(st_->redis().Command({"EXPIRETIME", "rw:board:high:0"}).integer, -1);

    // Expired now: the week is read from the store, the same as before.
    const auto expected = Reading(st_->inner(), kWeek);
    for (const char* key : {"rw:board:high:", "rw:entry:high:", "rw:built:high:"})
        st_->redis().Command({"PEXPIRE", key + std::to_string(kWeek), "1"});
    const auto before = node.counts();
    EXPECT_EQ(Reading(node, kWeek), expected);
    EXPECT_GT(node.counts().fromInner, before.fromInner);

    // A node whose clock is past the week's keeping reads it from the store only, and ranks a
    // late verdict for it in the store alone.
    RedisRanks& later = st_->AddNode((kWeek + 7 + 22) * 86400);
    node.WaitUntilSettled();
    st_->redis().Command({"FLUSHALL"});
    const std::int64_t late = st_->AddRun(p[0]);
    st_->Finish(late, 9999, &later);
    EXPECT_EQ(later.Top(kBoard, kWeek, 1, std::nullopt).at(0).runId, late);
    later.WaitUntilSettled();
    EXPECT_EQ(st_->redis().Command({"EXISTS", week}).integer, 0);
    EXPECT_EQ(st_->redis().Command({"EXISTS", "rw:built:high:" + std::to_string(kWeek)}).integer,
              0);
}

TEST_F(RedisBoards, TwoNodesOverOneStoreAndOneRedisAgree) {
    const std::vector<std::int64_t> p = Fill();
    RedisRanks& a = st_->node(0);
    RedisRanks& b = st_->AddNode();
    a.WaitUntilSettled();
    EXPECT_EQ(a.BoardsVersion(), b.BoardsVersion());
    const std::uint64_t v = b.BoardsVersion();
    st_->Finish(st_->AddRun(p[0]), 2000, &a);
    EXPECT_NE(b.BoardsVersion(), v);
    EXPECT_EQ(a.BoardsVersion(), b.BoardsVersion());
    EXPECT_EQ(b.Top(kBoard, kAllTime, 1, std::nullopt).at(0).accountId, p[0]);
    ASSERT_TRUE(a.RenameAccount(p[0], "Zed"));
    EXPECT_EQ(b.EntryOf(kBoard, kWeek, p[0])->name, "Zed");
    ASSERT_TRUE(b.DeleteAccount(p[9]));
    EXPECT_FALSE(a.EntryOf(kBoard, kAllTime, p[9]));
    for (const std::int64_t period : {kAllTime, kWeek})
        EXPECT_EQ(Reading(a, period), Reading(b, period));

    // Both notice the emptied Redis; one rebuilds each view, and both serve it after.
    st_->redis().Command({"FLUSHALL"});
    EXPECT_EQ(Reading(a, kAllTime), Reading(st_->inner(), kAllTime));
    EXPECT_EQ(Reading(b, kAllTime), Reading(st_->inner(), kAllTime));
    a.WaitUntilSettled();
    b.WaitUntilSettled();
    const auto ra = a.counts(), rb = b.counts();
    // The one that lost the race for the lock gives up the view; its next read queues it again
    // where the other has not finished.
    Reading(a, kAllTime);
    Reading(b, kAllTime);
    a.WaitUntilSettled();
    b.WaitUntilSettled();
    EXPECT_EQ(Reading(a, kAllTime), Reading(st_->inner(), kAllTime));
    EXPECT_EQ(Reading(b, kAllTime), Reading(st_->inner(), kAllTime));
    EXPECT_GT(a.counts().fromRedis + b.counts().fromRedis, ra.fromRedis + rb.fromRedis);
}

// The store under a node that dies just after the store has committed a verdict, before the node
// has told Redis (kill -9 at the worst moment).
class DiesAfterTheCommit final : public Storage {
public:
    explicit DiesAfterTheCommit(Storage& s) : s_(s) {}
    struct Died {};
    bool FinishRun(std::int64_t id, RunStatus status, std::string_view reason, std::int64_t score,
                   std::int64_t coins) override {
        s_.FinishRun(id, status, reason, score, coins);
        throw Died{};
    }
    std::optional<Account> FindAccountByDevice(std::string_view d) override {
        return s_.FindAccountByDevice(d);
    }
    std::optional<Account> FindAccount(std::int64_t id) override { return s_.FindAccount(id); }
    std::optional<Account> CreateAccount(std::string_view d, std::string_view h, std::string_view n,
                                         std::int64_t now) override {
        return s_.CreateAccount(d, h, n, now);
    }
    bool RenameAccount(std::int64_t id, std::string_view n) override {
        return s_.RenameAccount(id, n);
    }
    bool DeleteAccount(std::int64_t id) override { return s_.DeleteAccount(id); }
    void AddSession(std::string_view t, std::int64_t a, std::int64_t e, std::int64_t n) override {
        s_.AddSession(t, a, e, n);
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> FindSession(std::string_view t) override {
        return s_.FindSession(t);
    }
    void AddTicket(const Ticket& t) override { s_.AddTicket(t); }
    NewRunRefusal AddRun(Run& r, std::string_view replay, std::string_view hash,
                         std::int64_t& existing) override {
        return s_.AddRun(r, replay, hash, existing);
    }
    std::optional<Run> FindRun(std::int64_t id) override { return s_.FindRun(id); }
    std::optional<std::string> RunReplay(std::int64_t id) override { return s_.RunReplay(id); }
    std::vector<std::int64_t> PendingRuns() override { return s_.PendingRuns(); }
    std::vector<std::int64_t> ClaimRuns(std::string_view n, int max, std::int64_t lease,
                                        std::int64_t now) override {
        return s_.ClaimRuns(n, max, lease, now);
    }
    void ReleaseRun(std::int64_t id, std::string_view n) override { s_.ReleaseRun(id, n); }
    void ReleaseRuns(std::string_view n) override { s_.ReleaseRuns(n); }
    std::vector<Entry> Top(std::string_view b, std::int64_t p, int limit,
                           const std::optional<BoardCursor>& after) override {
        return s_.Top(b, p, limit, after);
    }
    std::optional<Entry> EntryOf(std::string_view b, std::int64_t p, std::int64_t a) override {
        return s_.EntryOf(b, p, a);
    }
    std::vector<Entry> Around(std::string_view b, std::int64_t p, std::int64_t a,
                              int span) override {
        return s_.Around(b, p, a, span);
    }
    std::int64_t Players(std::string_view b, std::int64_t p) override { return s_.Players(b, p); }
    std::uint64_t BoardsVersion() const override { return s_.BoardsVersion(); }

private:
    Storage& s_;
};

TEST_F(RedisBoards, ARunWhoseNodeDiedBetweenTheStoreAndRedisIsRankedByAnother) {
    const std::vector<std::int64_t> p = Fill();
    RedisRanks& survivor = st_->node(0);
    // Both views built in Redis and served from there.
    for (const std::int64_t period : {kAllTime, kWeek}) Reading(survivor, period);
    survivor.WaitUntilSettled();
    const std::int64_t run = st_->AddRun(p[0]);
    {
        DiesAfterTheCommit dying(st_->inner());
        RedisRanksSettings s;
        s.boards = {kBoard};
        s.now = [] { return kNow; };
        RedisRanks doomed(dying, st_->redis(), s);
        EXPECT_THROW(doomed.FinishRun(run, RunStatus::Verified, "", 5000, 500),
                     DiesAfterTheCommit::Died);
    }
    // The store has the new best; Redis, still marked as built with the same players, does not.
    ASSERT_EQ(st_->inner().EntryOf(kBoard, kWeek, p[0])->score, 5000);
    const auto before = survivor.counts();
    EXPECT_EQ(survivor.EntryOf(kBoard, kWeek, p[0])->score, 100);
    EXPECT_EQ(survivor.counts().fromRedis, before.fromRedis + 1);
    // Not while the dead node might still be at it; a while later, any node puts it right.
    EXPECT_EQ(survivor.RankUnfinished(), 0);
    RedisRanks& later = st_->AddNode(kNow + 60);
    EXPECT_EQ(later.RankUnfinished(), 1);
    for (const std::int64_t period : {kAllTime, kWeek}) {
        EXPECT_EQ(survivor.EntryOf(kBoard, period, p[0])->rank, 1) << period;
        EXPECT_EQ(Reading(survivor, period), Reading(st_->inner(), period)) << period;
    }
    EXPECT_EQ(later.RankUnfinished(), 0);
}

TEST_F(RedisBoards, SessionsAreSharedOutliveAnEmptiedRedisAndEndWithTheAccount) {
    RedisRanks& a = st_->node(0);
    RedisRanks& b = st_->AddNode();
    const std::int64_t id = st_->Player("Ann");
    const std::string digest(32, '\x01');
    a.AddSession(digest, id, kNow + 3600, kNow);
    EXPECT_EQ(b.FindSession(digest), (std::pair<std::int64_t, std::int64_t>{id, kNow + 3600}));
    EXPECT_EQ(st_->redis().Command({"EXPIRETIME", "rw:session:" + ToHex(digest)}).integer,
              kNow + 3600);
    st_->redis().Command({"FLUSHALL"});
    EXPECT_EQ(b.FindSession(digest), (std::pair<std::int64_t, std::int64_t>{id, kNow + 3600}));
    EXPECT_FALSE(b.FindSession(std::string(32, '\x02')));
    ASSERT_TRUE(a.DeleteAccount(id));
    EXPECT_FALSE(b.FindSession(digest));
    EXPECT_EQ(st_->redis().Command({"EXISTS", "rw:session:" + ToHex(digest)}).integer, 0);
}

TEST_F(RedisBoards, ARestartedRedisIsFoundAgainByItself) {
    const std::vector<std::int64_t> p = Fill();
    RedisRanks& node = st_->node(0);
    node.WaitUntilSettled();
    // Every pooled connection has been used, so each would find its socket closed.
    std::vector<RedisClient::Args> many(8, RedisClient::Args{"PING"});
    st_->redis().Pipeline(many);
    redis_->Restart();
    ASSERT_TRUE(redis_->running());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(st_->redis().Command({"PING"}).text, "PONG") << i;
    EXPECT_EQ(Reading(node, kAllTime), Reading(st_->inner(), kAllTime));
    node.WaitUntilSettled();
    EXPECT_EQ(st_->redis().Command({"ZCARD", "rw:board:high:0"}).integer, 10);

    // While it is down, runs are ranked in the store and reads come from it; once it is back
    // the ranks it missed are put right without a rebuild.
    redis_->Stop();
    st_->Finish(st_->AddRun(p[0]), 7000);
    EXPECT_EQ(node.Top(kBoard, kAllTime, 1, std::nullopt).at(0).accountId, p[0]);
    EXPECT_EQ(Accounts(node.Around(kBoard, kAllTime, p[0], 0)), (std::vector<std::int64_t>{p[0]}));
    redis_->Restart();
}

TEST(RedisAddress, OnlyWellFormedAddressesAreTaken) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port, db;
        const char* socket;
    };
    const Case cases[] = {
        {"redis://127.0.0.1:6380/2", true, "127.0.0.1", 6380, 2, ""},
        {"redis://localhost", true, "localhost", 6379, 0, ""},
        {"unix:///run/redis.sock?db=3", true, "", 6379, 3, "/run/redis.sock"},
        {"redis://host:0/0", false, "", 0, 0, ""},
        {"redis://host:99999", false, "", 0, 0, ""},
        {"redis://host:6379/16", false, "", 0, 0, ""},
        {"redis://host:6379/x", false, "", 0, 0, ""},
        {"redis://:6379", false, "", 0, 0, ""},
        {"redis://user:secret@host:6379", false, "", 0, 0, ""},
        {"unix://relative.sock", false, "", 0, 0, ""},
        {"http://host", false, "", 0, 0, ""},
        {"", false, "", 0, 0, ""},
    };
    for (const Case& c : cases) {
        RedisAddress a;
        std::string error;
        ASSERT_EQ(ParseRedisUrl(c.url, a, error), c.ok) << c.url << ": " << error;
        if (!c.ok) {
            EXPECT_EQ(error.find("secret"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.db, c.db);
        EXPECT_EQ(a.socket, c.socket);
    }
    std::string error;
    EXPECT_FALSE(RedisClient::Connect("redis://127.0.0.1:1/0", 1, error));
    EXPECT_NE(error.find("cannot reach Redis"), std::string::npos) << error;
}

TEST(RedisOrderKey, ScoresRankHighestFirstThenTheEarlierRunAtTheRangesEnds) {
    // Pairs in rank order: each key must be above the next.
    const std::pair<std::int64_t, std::int64_t> order[] = {
        {(1 << 26) - 1, 1},
        {(1 << 26) - 1, (std::int64_t{1} << 36) - 1},
        {8640000, 5},
        {1, 0},
        {1, std::int64_t{1} << 35},
        {0, 0},
        {0, (std::int64_t{1} << 36) - 1},
    };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_GT(RedisRanks::OrderKey(order[i].first, order[i].second),
                  RedisRanks::OrderKey(order[i + 1].first, order[i + 1].second))
            << i;
    for (const auto& [score, run] : order) {
        const double k = RedisRanks::OrderKey(score, run);
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", k);
        EXPECT_EQ(std::strtod(text, nullptr), k) << text;  // the text Redis is sent reads back
        EXPECT_TRUE(std::isnormal(k));
    }
}

// --- Rate limits: the same buckets in this process and in Redis ---

class SharedLimits : public testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { redis_ = new RedisProcess(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    void SetUp() override {
        if (!GetParam()) return;
        ASSERT_TRUE(redis_->running());
        std::string error;
        client_ = RedisClient::Connect(redis_->url(), 2, error);
        ASSERT_TRUE(client_) << error;
        client_->Command({"FLUSHALL"});
    }
    std::unique_ptr<RateLimiter> Make(double perSecond, double burst) {
        if (!GetParam()) return std::make_unique<TokenBucketLimiter>(perSecond, burst);
        return std::make_unique<RedisRateLimiter>(*client_, "t:", perSecond, burst);
    }
    static RedisProcess* redis_;
    std::unique_ptr<RedisClient> client_;
};
RedisProcess* SharedLimits::redis_ = nullptr;

TEST_P(SharedLimits, ABurstThenTheRateWithTheWaitToldInWholeSeconds) {
    auto limiter = Make(0.5, 3);  // one every two seconds, three at once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter->Take("a", 100), 0) << i;
    EXPECT_EQ(limiter->Take("a", 100), 2);
    EXPECT_EQ(limiter->Take("b", 100), 0);  // keys are apart
    EXPECT_EQ(limiter->Take("a", 101), 1);
    EXPECT_EQ(limiter->Take("a", 102), 0);
    EXPECT_EQ(limiter->Take("a", 102), 2);
    EXPECT_EQ(limiter->Take("a", 1000), 0);  // earned back, never beyond the burst
    EXPECT_EQ(limiter->Take("a", 1000), 0);
    EXPECT_EQ(limiter->Take("a", 1000), 0);
    EXPECT_GT(limiter->Take("a", 1000), 0);
    auto off = Make(0, 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(off->Take("a", 0), 0);
}

TEST(RedisLimits, TwoNodesSpendOneBucket) {
    RedisProcess redis;
    ASSERT_TRUE(redis.running());
    std::string error;
    const auto client = RedisClient::Connect(redis.url(), 2, error);
    ASSERT_TRUE(client) << error;
    RedisRateLimiter a(*client, "t:", 1, 4), b(*client, "t:", 1, 4);
    int taken = 0;
    for (int i = 0; i < 4; ++i) taken += (i % 2 ? a : b).Take("ip", 50) == 0;
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(a.Take("ip", 50), 1);
    EXPECT_EQ(b.Take("ip", 50), 1);
    EXPECT_EQ(b.Take("ip", 51), 0);
    EXPECT_EQ(a.Take("ip", 51), 1);
}

INSTANTIATE_TEST_SUITE_P(Limiters, SharedLimits, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                             return i.param ? "Redis" : "InProcess";
                         });

}  // namespace
}  // namespace rw::server
