// The server's stores, each behind the one Storage interface: the same cases against the
// embedded SQLite file and a real PostgreSQL, alone and with the boards in a real Redis over
// them, so the request handlers can rely on any.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "server/PostgresStorage.h"
#include "server/RedisClient.h"
#include "server/RedisRanks.h"
#include "server/SqliteStorage.h"
#include "server/Verifier.h"
#include "server/VerifierPool.h"
#include "tests/support/Files.h"
#include "tests/support/Postgres.h"
#include "tests/support/RedisProcess.h"

namespace rw::test {
namespace {

using namespace rw::server;

// One redis-server for the suite, started at its first use.
RedisProcess* SharedRedis() {
    // Set up once, at the first call, and not deleted: the process behind it is stopped by the
    // environment's TearDown below.
    static RedisProcess* redis = new RedisProcess();
    return redis;
}
// Lets TearDown know whether there is a Redis to stop. Calling SharedRedis() to find out would
// start one.
bool redisStarted = false;

// gtest runs this TearDown once, after the last test, which is why servers shared between tests
// are stopped here and not in the fixture.
class PostgresEnvironment : public testing::Environment {
public:
    void TearDown() override {
        ScratchPostgres::StopAll();
        if (redisStarted) SharedRedis()->Stop();
    }
};
// The initialiser is what matters: it registers the environment before main runs. gtest takes
// ownership of the object, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const kPostgresEnvironment =
    testing::AddGlobalTestEnvironment(new PostgresEnvironment);

// PrintTo uses these values as indexes into its names, so the order here and there must agree.
enum class Kind { Sqlite, Postgres, RedisOverSqlite, RedisOverPostgres };

constexpr const char* kBoard = "high";
constexpr std::int64_t kWeek = 20456;  // a Monday's day number

// Each TEST_P below runs once for each Kind and talks to store_ through the Storage interface, so
// a case that passes for one store and fails for another shows a difference in behaviour between
// them.
class StorageContract : public testing::TestWithParam<Kind> {
protected:
    // Opens the durable store first and, for the two Redis kinds, then lays the Redis boards over
    // it. A fatal failure at any step skips the test body, so the bodies use store_ unchecked.
    void SetUp() override {
        std::string error;
        const Kind kind = GetParam();
        if (kind == Kind::Sqlite || kind == Kind::RedisOverSqlite) {
            store_ = SqliteStorage::Open((folder_.path() / "s.sqlite").string(), 4, error);
        } else {
            // The SQLite file above is new for each test, in the test's own folder. The PostgreSQL
            // database is emptied instead, after the store has been opened on it.
            RW_REQUIRE_POSTGRES(pg_);
            store_ = PostgresStorage::Open(pg_->conninfo(), 4, error);
            ASSERT_NE(store_, nullptr) << error;
            ASSERT_EQ(pg_->Empty(), "");
        }
        ASSERT_NE(store_, nullptr) << error;
        if (kind == Kind::RedisOverSqlite || kind == Kind::RedisOverPostgres) {
            // Set before the first call that can start Redis, so that TearDown still stops it if
            // the next assertion fails.
            redisStarted = true;
            ASSERT_TRUE(SharedRedis()->running());
            redis_ = RedisClient::Connect(SharedRedis()->url(), 4, error);
            ASSERT_NE(redis_, nullptr) << error;
            redis_->Command({"FLUSHALL"});
            // The durable store has to move to inner_ before RedisRanks is built, because *inner_
            // is what it is given; store_ then names the outer store that the tests use.
            inner_ = std::move(store_);
            RedisRanksSettings settings;
            settings.boards = {kBoard};
            settings.rebuildPage = 3;
            store_ = std::make_unique<RedisRanks>(*inner_, *redis_, settings);
        }
    }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // On failure it returns 0 and the test goes on, already marked as failed.
    std::int64_t NewAccount(const std::string& device) {
        const std::optional<Account> a = store_->CreateAccount(device, "hash", "N-" + device, 1);
        EXPECT_TRUE(a);
        return a ? a->id : 0;
    }
    // An offline run of its own seed and replay, pending.
    std::int64_t NewRun(std::int64_t account, std::uint64_t seed, std::int64_t week = kWeek) {
        server::Run run;
        run.accountId = account;
        run.board = kBoard;
        run.seed = seed;
        run.offline = true;
        run.runSeconds = 12.5;
        run.receivedAt = 100;
        run.week = week;
        std::int64_t existing = 0;
        // The account and seed make each replay and its hash distinct, so AddRun does not take it
        // for a duplicate. The explicit length 2 keeps the zero byte, at which a plain C string
        // would end.
        const std::string replay = "replay-" + std::to_string(account) + "-" +
                                   std::to_string(seed) + std::string("\0\xff", 2);
        EXPECT_EQ(store_->AddRun(run, replay, "hash-" + replay, existing), NewRunRefusal::None);
        return run.id;
    }
    // Makes and finishes a run in one step. Ties go to the lower run id, so among equal scores
    // made this way the earlier call ranks higher.
    std::int64_t Verified(std::int64_t account, std::uint64_t seed, std::int64_t score) {
        const std::int64_t id = NewRun(account, seed);
        EXPECT_TRUE(store_->FinishRun(id, RunStatus::Verified, "", score, score / 10));
        return id;
    }

    TempFolder folder_{"rollway-store"};
    ScratchPostgres* pg_ = nullptr;
    // With Redis, store_ is the boards in Redis over inner_; it goes first.
    std::unique_ptr<Storage> inner_;
    // Members are destroyed in reverse order of declaration: store_, then this client which it
    // uses, then inner_, and the folder with the SQLite file after them. Reordering the
    // declarations would break that.
    std::unique_ptr<RedisClient> redis_;
    std::unique_ptr<Storage> store_;
};

// For ctest's names of the cases: the store, not the value's bytes.
void PrintTo(Kind kind, std::ostream* os) {
    // Indexed by the enum's value, so a new Kind needs its name here in the same position, or the
    // lookup reads past the end.
    const char* names[] = {"sqlite", "postgres", "redis over sqlite", "redis over postgres"};
    *os << names[static_cast<int>(kind)];
}

// These become part of the test names, where gtest allows no spaces, so PrintTo's texts would not
// do.
std::string KindName(const testing::TestParamInfo<Kind>& info) {
    switch (info.param) {
        case Kind::Sqlite:
            return "Sqlite";
        case Kind::Postgres:
            return "Postgres";
        case Kind::RedisOverSqlite:
            return "RedisOverSqlite";
        case Kind::RedisOverPostgres:
            return "RedisOverPostgres";
    }
    // No default in the switch, so a compiler can warn when a new Kind has no case; this line is
    // reached only by a value outside the enum.
    return "Unknown";
}

TEST_P(StorageContract, AccountsAreMadeOncePerDeviceRenamedAndDeletedWithAllTheirs) {
    const std::int64_t a = NewAccount("dev-a");
    // Refused although the hash and the name differ: the device id alone decides.
    EXPECT_FALSE(store_->CreateAccount("dev-a", "other", "X", 2)) << "a device is one account";
    const std::optional<Account> found = store_->FindAccountByDevice("dev-a");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, a);
    EXPECT_EQ(found->secretHash, "hash");
    EXPECT_EQ(store_->FindAccount(a)->name, "N-dev-a");

    // Board entries carry the player's name, so a rename has to change the version even though no
    // score moved. Only the difference is checked, not its size.
    const std::uint64_t before = store_->BoardsVersion();
    // The quotes and the semicolon would break a statement put together from text, and the
    // accented letter takes more than one byte.
    EXPECT_TRUE(store_->RenameAccount(a, "Zoë 'quoted' ; DROP TABLE accounts"));
    EXPECT_NE(store_->BoardsVersion(), before);
    EXPECT_EQ(store_->FindAccount(a)->name, "Zoë 'quoted' ; DROP TABLE accounts");
    EXPECT_FALSE(store_->RenameAccount(a + 1000, "nobody"));

    const std::int64_t b = NewAccount("dev-b");
    // The length 5 counts a zero byte in the middle. A store that treated the hash as a C string
    // would cut it to "tok".
    store_->AddSession(std::string("tok\0a", 5), a, 500, 10);
    // With 900 against 100, a ranks first and b second; once a is deleted, b must move up to rank
    // 1 on both the all-time and the weekly board.
    const std::int64_t run = Verified(a, 7, 900);
    Verified(b, 7, 100);
    EXPECT_EQ(store_->Players(kBoard, kAllTime), 2);
    ASSERT_TRUE(store_->DeleteAccount(a));
    EXPECT_FALSE(store_->DeleteAccount(a));
    EXPECT_FALSE(store_->FindAccount(a));
    EXPECT_FALSE(store_->FindSession(std::string("tok\0a", 5)));
    EXPECT_FALSE(store_->FindRun(run));
    EXPECT_FALSE(store_->RunReplay(run));
    EXPECT_FALSE(store_->EntryOf(kBoard, kAllTime, a));
    for (const std::int64_t period : {kAllTime, kWeek}) {
        EXPECT_EQ(store_->Players(kBoard, period), 1);
        const std::vector<Entry> top = store_->Top(kBoard, period, 10, std::nullopt);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].accountId, b);
        EXPECT_EQ(top[0].rank, 1);
    }
}

TEST_P(StorageContract, SessionsAreFoundByTheirHashAndExpiredOnesGoAtTheNextSignIn) {
    const std::int64_t a = NewAccount("dev-a");
    store_->AddSession("old", a, 50, 10);
    store_->AddSession(std::string("\0\x01new", 5), a, 500, 20);
    ASSERT_TRUE(store_->FindSession(std::string("\0\x01new", 5)));
    EXPECT_EQ(*store_->FindSession(std::string("\0\x01new", 5)),
              std::make_pair(a, std::int64_t{500}));
    // The first two bytes of a stored hash must not find its session: the whole value is compared,
    // with its length.
    EXPECT_FALSE(store_->FindSession(std::string("\0\x01", 2)));
    // "old" is still good at 20; by 60 it has expired and the next sign-in drops it.
    store_->AddSession("newer", a, 900, 60);
    EXPECT_TRUE(store_->FindSession("newer"));
    if (GetParam() == Kind::Postgres || GetParam() == Kind::RedisOverPostgres) {
        // (The embedded store keeps sessions it has read in memory; the database is the record.)
        EXPECT_FALSE(store_->FindSession("old"));
    }
}

TEST_P(StorageContract, ANewRunIsRefusedForEachRuleWithItsReason) {
    const std::int64_t a = NewAccount("dev-a");
    const std::int64_t b = NewAccount("dev-b");
    // Each ticket is bound to an account and a seed, t-a to a with 41 and t-b to b with 42; the
    // cases below break these bindings one by one.
    store_->AddTicket({"t-a", a, 41, 10, 7200});
    store_->AddTicket({"t-b", b, 42, 10, 7200});
    std::int64_t existing = 0;
    // A null ticket makes the run an offline one. existing is cleared on each call, so an id left
    // by an earlier refusal cannot pass for the answer to this one.
    auto add = [&](std::int64_t account, const char* ticket, std::uint64_t seed,
                   const std::string& replay) {
        server::Run run;
        run.accountId = account;
        run.board = kBoard;
        run.seed = seed;
        run.offline = ticket == nullptr;
        run.ticketId = ticket ? ticket : "";
        run.runSeconds = 3;
        run.receivedAt = 20;
        run.week = kWeek;
        existing = 0;
        const NewRunRefusal r = store_->AddRun(run, replay, "h:" + replay, existing);
        return std::make_pair(r, run.id);
    };
    const auto first = add(a, "t-a", 41, "r1");
    ASSERT_EQ(first.first, NewRunRefusal::None);
    EXPECT_GT(first.second, 0);
    const std::optional<server::Run> stored = store_->FindRun(first.second);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, RunStatus::Pending);
    EXPECT_EQ(stored->ticketId, "t-a");
    EXPECT_FALSE(stored->offline);
    EXPECT_DOUBLE_EQ(stored->runSeconds, 3);
    EXPECT_EQ(stored->week, kWeek);

    struct Case {
        const char* what;
        std::int64_t account;
        const char* ticket;
        std::uint64_t seed;
        std::string replay;
        NewRunRefusal expected;
    };
    // The first row also reuses a ticket and a seed, so it shows that Duplicate is decided before
    // the other reasons. In the last row seed 41 was used with a ticket, and that still bars an
    // offline run of it.
    const Case cases[] = {
        {"the same replay again", a, "t-a", 41, "r1", NewRunRefusal::Duplicate},
        {"a ticket never issued", a, "t-x", 43, "r2", NewRunRefusal::TicketUnknown},
        {"another account's ticket", a, "t-b", 42, "r3", NewRunRefusal::TicketUnknown},
        {"a used ticket", a, "t-a", 44, "r4", NewRunRefusal::TicketUsed},
        {"an offline run of a seed sent before", a, nullptr, 41, "r5", NewRunRefusal::SeedUsed},
    };
    for (const Case& c : cases) {
        const auto [refusal, id] = add(c.account, c.ticket, c.seed, c.replay);
        EXPECT_EQ(refusal, c.expected) << c.what;
        // A duplicate also reports the id of the run already stored, so a sender who repeats an
        // upload can be pointed to the first one.
        if (c.expected == NewRunRefusal::Duplicate) {
            EXPECT_EQ(existing, first.second) << c.what;
        }
    }
    // The other account's ticket still works for it; an offline run of a fresh seed is stored.
    EXPECT_EQ(add(b, "t-b", 42, "r1").first, NewRunRefusal::None);
    EXPECT_EQ(add(a, nullptr, 99, "r6").first, NewRunRefusal::None);
    // Three are pending: r1 from a, r1 from b and r6. The same replay from two accounts is two
    // runs, and the refused ones left nothing in the queue.
    EXPECT_EQ(store_->PendingRuns().size(), 3u);
}

TEST_P(StorageContract, ReplaysAreStoredByteForByte) {
    const std::int64_t a = NewAccount("dev-a");
    std::string bytes;
    // 7 shares no factor with 256, so every 256 bytes in a row hold each byte value once, zero
    // included. A store that treats replays as text would fail on some of them.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    server::Run run;
    run.accountId = a;
    run.board = kBoard;
    run.seed = 0xfedcba9876543210ull;  // above INT64_MAX: stored as its bits
    run.offline = true;
    run.week = kWeek;
    std::int64_t existing = 0;
    ASSERT_EQ(store_->AddRun(run, bytes, "hash", existing), NewRunRefusal::None);
    EXPECT_EQ(store_->RunReplay(run.id), bytes);
    EXPECT_EQ(store_->FindRun(run.id)->seed, 0xfedcba9876543210ull);
    // A run that does not exist gives no value, which callers can tell from an empty replay.
    EXPECT_FALSE(store_->RunReplay(run.id + 1));
}

TEST_P(StorageContract, TheBestRunOfEachPlayerRanksAndTiesGoToTheEarlierRun) {
    const std::int64_t a = NewAccount("a"), b = NewAccount("b"), c = NewAccount("c");
    // b's two runs score the same; the later one is verified first.
    const std::int64_t bEarly = NewRun(b, 1);
    // Made second but finished first, so b's entry starts on the later run. When bEarly arrives
    // with the same 500, the entry must move to it, so keeping the old entry unless the score is
    // higher would be wrong.
    const std::int64_t bLate = NewRun(b, 2);
    ASSERT_TRUE(store_->FinishRun(bLate, RunStatus::Verified, "", 500, 5));
    ASSERT_TRUE(store_->FinishRun(bEarly, RunStatus::Verified, "", 500, 5));
    const std::int64_t aBest = Verified(a, 1, 800);
    Verified(a, 2, 300);  // lower: never replaces the higher
    const std::int64_t cRun = Verified(c, 1, 500);
    // 9999 would top the board, so its absence below shows that rejected runs are not ranked.
    const std::int64_t rejected = NewRun(c, 2);
    ASSERT_TRUE(store_->FinishRun(rejected, RunStatus::Rejected, "forged", 9999, 0));
    EXPECT_EQ(store_->FindRun(rejected)->reason, "forged");

    for (const std::int64_t period : {kAllTime, kWeek}) {
        const std::vector<Entry> top = store_->Top(kBoard, period, 10, std::nullopt);
        ASSERT_EQ(top.size(), 3u) << period;
        // a leads with 800. b and c tie at 500, and b's run has the lower id, so b is second and c
        // third.
        const std::pair<std::int64_t, std::int64_t> expected[] = {
            {a, aBest}, {b, bEarly}, {c, cRun}};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(top[i].rank, static_cast<std::int64_t>(i) + 1);
            EXPECT_EQ(top[i].accountId, expected[i].first) << period << " " << i;
            EXPECT_EQ(top[i].runId, expected[i].second) << period << " " << i;
        }
        EXPECT_EQ(top[0].score, 800);
        EXPECT_EQ(top[0].name, "N-a");
        EXPECT_TRUE(top[0].offline);
        EXPECT_EQ(store_->Players(kBoard, period), 3);
        EXPECT_EQ(store_->EntryOf(kBoard, period, c)->rank, 3);
    }
    // Another week and an unknown board are simply empty, not errors.
    EXPECT_EQ(store_->Players(kBoard, kWeek + 7), 0);
    EXPECT_EQ(store_->Players("other", kAllTime), 0);
}

TEST_P(StorageContract, AVerdictCountsOnceHoweverOftenARunIsFinished) {
    const std::int64_t a = NewAccount("a");
    const std::int64_t run = NewRun(a, 1);
    ASSERT_TRUE(store_->FinishRun(run, RunStatus::Verified, "", 700, 7));
    // A second verifier of the same run (its lease ran out), whatever it concluded.
    EXPECT_TRUE(store_->FinishRun(run, RunStatus::Verified, "", 700, 7));
    // Finishing an already finished run still returns true but changes nothing: the first verdict
    // stands. False is kept for a run that does not exist, as the last line checks.
    EXPECT_TRUE(store_->FinishRun(run, RunStatus::Rejected, "late verdict", 0, 0));
    const std::optional<server::Run> r = store_->FindRun(run);
    EXPECT_EQ(r->status, RunStatus::Verified);
    EXPECT_EQ(r->score, 700);
    EXPECT_EQ(store_->Players(kBoard, kAllTime), 1);
    EXPECT_EQ(store_->Players(kBoard, kWeek), 1);
    EXPECT_EQ(store_->Top(kBoard, kAllTime, 10, std::nullopt).size(), 1u);
    EXPECT_FALSE(store_->FinishRun(run + 100, RunStatus::Verified, "", 1, 1)) << "no such run";
}

TEST_P(StorageContract, PagesFollowTheirCursorAndAroundStopsAtTheEnds) {
    // Twelve players, scores 100..1200 with two ties.
    std::vector<std::int64_t> accounts;
    const std::int64_t scores[] = {500, 1200, 300, 800, 800, 100, 1000, 600, 300, 900, 700, 200};
    for (int i = 0; i < 12; ++i) {
        accounts.push_back(NewAccount("p" + std::to_string(i)));
        Verified(accounts.back(), 1, scores[i]);
    }
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i) order[i] = i;
    // Runs are made in index order, so a stable sort leaves equal scores in the order of their run
    // ids, which is the board's own tie rule.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return scores[x] > scores[y]; });

    std::vector<Entry> all;
    std::optional<BoardCursor> after;
    // Twelve entries come as pages of 5, 5 and 2, and the short page ends the loop. The limit of
    // five pages stops a cursor that does not advance from looping forever.
    for (int page = 0; page < 5; ++page) {
        const std::vector<Entry> p = store_->Top(kBoard, kAllTime, 5, after);
        all.insert(all.end(), p.begin(), p.end());
        if (p.size() < 5) break;
        // The cursor carries the last rank so that the next page can number on from it: the first
        // page ends at rank 5 and the second starts at 6.
        after = BoardCursor{p.back().score, p.back().runId, p.back().rank};
    }
    ASSERT_EQ(all.size(), 12u);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(all[r].rank, r + 1);
        EXPECT_EQ(all[r].accountId, accounts[order[r]]) << r;
        EXPECT_EQ(store_->EntryOf(kBoard, kAllTime, accounts[order[r]])->rank, r + 1);
    }

    struct Case {
        int rank;  // of the player asked about
        int span;
        int firstRank, count;
    };
    // The window is span places each way, cut at the ends and not shifted to stay full. Rank 2
    // with span 3 gives ranks 1 to 5, five entries; rank 11 with span 5 gives 6 to 12, seven
    // entries.
    const Case cases[] = {{1, 3, 1, 4},  {2, 3, 1, 5},  {6, 3, 3, 7},
                          {12, 3, 9, 4}, {11, 5, 6, 7}, {6, 0, 6, 1}};
    for (const Case& c : cases) {
        const std::int64_t who = accounts[order[c.rank - 1]];
        const std::vector<Entry> around = store_->Around(kBoard, kAllTime, who, c.span);
        ASSERT_EQ(static_cast<int>(around.size()), c.count) << "rank " << c.rank;
        for (int k = 0; k < c.count; ++k) {
            EXPECT_EQ(around[k].rank, c.firstRank + k) << "rank " << c.rank;
            EXPECT_EQ(around[k].accountId, all[c.firstRank + k - 1].accountId) << "rank " << c.rank;
        }
    }
    // An account with no entry gets an empty list, not the top of the board.
    EXPECT_TRUE(store_->Around(kBoard, kAllTime, accounts[0] + 1000, 5).empty());
}

TEST_P(StorageContract, EachRankIsThePlaceOnTheBoardAfterBettersAndDeletions) {
    // Forty players' runs in a fixed pseudo-random order, scores clustered so that many share a
    // score or land near one another, some bettered within their neighbourhood and some far.
    std::vector<std::int64_t> accounts;
    for (int i = 0; i < 40; ++i) accounts.push_back(NewAccount("p" + std::to_string(i)));
    std::uint32_t x = 12345;
    // Unsigned arithmetic wraps by definition, so each store gets the same sequence on every
    // platform and a failure can be repeated.
    auto next = [&] { return x = x * 1103515245u + 12345u; };
    for (int k = 0; k < 160; ++k) {
        const std::int64_t who = accounts[next() % accounts.size()];
        // About one score in three falls anywhere from 0 to 4999; the rest crowd into the 70
        // values from 600 to 669.
        const std::int64_t score =
            (next() >> 8) % 3 == 0 ? (next() >> 8) % 5000 : 600 + (next() >> 8) % 70;
        // The seed differs on each pass, so a player's later offline runs are not refused as
        // SeedUsed.
        Verified(who, static_cast<std::uint64_t>(k + 1), score);
        // Deletes an account after runs 50, 100 and 150, so 37 of the 40 remain. Runs go on after
        // each deletion, which shows that later ranks are still right.
        if (k % 50 == 49) {
            ASSERT_TRUE(store_->DeleteAccount(accounts.back()));
            accounts.pop_back();
        }
    }
    for (const std::int64_t period : {kAllTime, kWeek}) {
        // The limit of 100 is above the number of players, so one call returns the whole board as
        // the reference for the lookups below.
        const std::vector<Entry> all = store_->Top(kBoard, period, 100, std::nullopt);
        ASSERT_EQ(store_->Players(kBoard, period), static_cast<std::int64_t>(all.size()));
        // The order has to be strict: score falling, and run id rising within a score. This also
        // rules out the same run appearing twice.
        for (std::size_t i = 1; i < all.size(); ++i) {
            ASSERT_TRUE(all[i - 1].score > all[i].score ||
                        (all[i - 1].score == all[i].score && all[i - 1].runId < all[i].runId));
        }
        for (const Entry& e : all) {
            const std::optional<Entry> mine = store_->EntryOf(kBoard, period, e.accountId);
            ASSERT_TRUE(mine);
            EXPECT_EQ(mine->rank, e.rank) << "score " << e.score;
            const std::vector<Entry> around = store_->Around(kBoard, period, e.accountId, 2);
            ASSERT_FALSE(around.empty());
            // The window starts two places above the player but not above rank 1: rank 10 starts
            // at 8, ranks 1 to 3 start at 1.
            EXPECT_EQ(around.front().rank, std::max<std::int64_t>(1, e.rank - 2));
            // StandingOf gives the neighbours and the player count in one call, and must agree
            // with Around and Players asked separately.
            const Storage::Standing standing = store_->StandingOf(kBoard, period, e.accountId, 2);
            ASSERT_EQ(standing.around.size(), around.size());
            EXPECT_EQ(standing.around.front().rank, around.front().rank);
            EXPECT_EQ(standing.players, static_cast<std::int64_t>(all.size()));
        }
    }
}

TEST_P(StorageContract, TheQueueHandsEachRunToOneNodeUntilItsLeaseRunsOut) {
    const std::int64_t a = NewAccount("a");
    std::vector<std::int64_t> runs;
    for (int i = 0; i < 5; ++i) runs.push_back(NewRun(a, static_cast<std::uint64_t>(i + 1)));

    // Oldest first; held runs are not handed out again while their lease lasts.
    EXPECT_EQ(store_->ClaimRuns("n1", 2, 60, 1000), (std::vector<std::int64_t>{runs[0], runs[1]}));
    // Arguments are the node, the most runs to take, the lease in seconds and the time now. n1
    // holds its runs until 1060 and n2 these until 1070.
    EXPECT_EQ(store_->ClaimRuns("n2", 2, 60, 1010), (std::vector<std::int64_t>{runs[2], runs[3]}));
    ASSERT_TRUE(store_->FinishRun(runs[2], RunStatus::Verified, "", 10, 1));
    // Asks for five and gets one: two are held by n1, one by n2, and runs[2] is finished.
    EXPECT_EQ(store_->ClaimRuns("n2", 5, 60, 1020), (std::vector<std::int64_t>{runs[4]}));
    EXPECT_TRUE(store_->ClaimRuns("n3", 5, 60, 1030).empty());

    // n2 hands run 3 back (shutting down); n3 may take it at once. Another node's hand-back of a
    // run it does not hold changes nothing.
    store_->ReleaseRun(runs[3], "n2");
    store_->ReleaseRun(runs[0], "n3");
    EXPECT_EQ(store_->ClaimRuns("n3", 5, 60, 1031), (std::vector<std::int64_t>{runs[3]}));

    // n1 died: at 1060 its lease has run out and its runs go to whoever asks; a finished run is
    // never handed out, whatever became of its lease.
    EXPECT_TRUE(store_->ClaimRuns("n3", 5, 60, 1059).empty());
    // The lease ends at 1000 + 60 itself, as the empty claim at 1059 shows. runs[4] is held until
    // 1080 and runs[3] until 1091, so neither is handed out yet.
    EXPECT_EQ(store_->ClaimRuns("n3", 5, 60, 1060), (std::vector<std::int64_t>{runs[0], runs[1]}));
    // By 5000 every lease has run out, which leaves the four unfinished runs. n4 now holds them
    // until 5060.
    EXPECT_TRUE(store_->ClaimRuns("n4", 5, 60, 5000).size() == 4u);
    EXPECT_TRUE(store_->ClaimRuns("n4", 0, 60, 9000).empty());

    // A node that starts again under its name hands back what its earlier life held.
    store_->ReleaseRuns("n4");
    // 5001 is well within n4's leases, so n5 can get the four runs only because ReleaseRuns gave
    // them up.
    EXPECT_EQ(store_->ClaimRuns("n5", 5, 60, 5001).size(), 4u);
}

// Scores a replay by its length, and fails on one that says "poison": a run whose verification
// goes wrong for reasons of its own.
class LengthVerifier final : public Verifier {
public:
    bool ReadHeader(std::string_view, ReplayHeader&, std::string&) const override { return false; }
    Verdict Verify(std::string_view replay) const override {
        // Throws instead of returning a failed verdict: a verdict would finish the run, while an
        // exception says nothing about the run itself.
        if (replay.starts_with("poison")) throw std::runtime_error("the simulation failed");
        Verdict v;
        v.verified = true;
        v.score = static_cast<std::int64_t>(replay.size());
        v.startFollowsSetUp = true;
        return v;
    }
};

TEST_P(StorageContract, ARunThatCannotBeVerifiedDoesNotHoldUpTheRunsBehindIt) {
    const std::int64_t a = NewAccount("a");
    std::vector<std::int64_t> runs;
    // The failing run is added first and so is the oldest, the one the queue hands out ahead of
    // the others.
    for (const std::string replay : {"poison", "fine", "also fine"}) {
        server::Run run;
        run.accountId = a;
        run.board = kBoard;
        run.seed = runs.size() + 1;
        run.offline = true;
        run.week = kWeek;
        std::int64_t existing = 0;
        ASSERT_EQ(store_->AddRun(run, replay, replay, existing), NewRunRefusal::None);
        runs.push_back(run.id);
    }
    const LengthVerifier verifier;
    VerifierSettings settings;
    settings.poll = std::chrono::milliseconds(20);
    VerifierPool pool(*store_, verifier, 1, settings);
    pool.Start("node");
    // Waits up to 250 x 20 ms, five seconds, for the two runs that can be verified.
    for (int i = 0; i < 250 && pool.Done() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stopping before the checks means that the pool is no longer changing runs while they are
    // read.
    pool.Stop();
    EXPECT_EQ(store_->FindRun(runs[0])->status, RunStatus::Pending);
    EXPECT_EQ(store_->FindRun(runs[1])->status, RunStatus::Verified);
    EXPECT_EQ(store_->FindRun(runs[2])->status, RunStatus::Verified);
    // The score is the replay's length, so "also fine" with 9 beats "fine" with 4.
    EXPECT_EQ(store_->EntryOf(kBoard, kAllTime, a)->score, 9);
    // Stopped, the node hands back what it held: the failed run is any node's to try again.
    EXPECT_EQ(store_->ClaimRuns("other", 5, 60, 0), std::vector<std::int64_t>{runs[0]});
}

// Makes four copies of each case, named after KindName, such as
// Backends/StorageContract.ReplaysAreStoredByteForByte/Sqlite, so a filter can pick one store.
INSTANTIATE_TEST_SUITE_P(Backends, StorageContract,
                         testing::Values(Kind::Sqlite, Kind::Postgres, Kind::RedisOverSqlite,
                                         Kind::RedisOverPostgres),
                         KindName);

}  // namespace
}  // namespace rw::test
