// Sign-in and the leaderboard: the game's behaviours on a small scene around the score counter, the
// providers on their own, the local leaderboard's file, and the leaderboard screen in the real game
// scene, opened from the menu with a tap.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/services/GameServicesProviders.h"
#include "platform/services/LocalLeaderboard.h"
#include "platform/services/PlayerName.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/GPGSAuthentication.h"
#include "scoring/GPGSIds.h"
#include "scoring/GPGSLeaderboards.h"
#include "scoring/LeaderboardScreen.h"
#include "scoring/MenuSceneManager.h"
#include "scoring/Score.h"
#include "tests/support/Files.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;
// SignInRig stores this id in the configuration, so scores submitted by the scene land on the
// board that the tests read back. Tests on the real game scene use "rollway_high_score" instead,
// the id its default configuration yields.
const std::string kBoard = "board.best";
// 2026-03-14 12:00 UTC: the local clock's date for every report, unless a test says otherwise.
constexpr std::int64_t kNoon = 1773489600;

// Each comparison adds 0 or 1. Tests compare the total with an exact number, so an unexpected
// extra error fails them as surely as a missing one.
int ErrorCount(const log::Capture& capture) {
    int n = 0;
    for (const auto& line : capture.lines()) n += line.level == log::Level::Error;
    return n;
}

std::string Lines(const log::Capture& capture) {
    std::string out;
    for (const auto& line : capture.lines()) out += line.text + "\n";
    return out;
}

// A folder of this file's own under the test's temporary folder.
class TempFolder : public test::TempFolder {
public:
    TempFolder() : test::TempFolder("rollway-services") {}
};
using test::RawSql;
using test::ReadBytes;
using test::WriteBytes;

// Lists a database's tables through a connection separate from the code under test. The names come
// sorted, so callers can compare them with a fixed list.
std::vector<std::string> Tables(const fs::path& file) {
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    // Read-only mode fails on a missing file instead of creating an empty one, so a leaderboard
    // that was never written shows up here as a failure.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement has to go first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return names;
}

// Builds a local client whose clock is fixed at kNoon, so rows submitted through the client carry
// a known date. Without a folder the board starts empty and has no file. The player name applies
// where the board has no profile name yet; a reopened file keeps its own.
std::unique_ptr<LocalGameServices> Local(const fs::path& dataDir = {}, std::string player = "ada") {
    return std::make_unique<LocalGameServices>(LocalLeaderboard::Open(dataDir), std::move(player),
                                               [] { return kNoon; });
}

// Reports a score without a run id, so the board treats it as belonging to no particular run.
// Tests that need several hand-overs merged into one row call the overload with a run id directly.
// A failure is recorded with the board's reason, and the test goes on.
void Report(LocalLeaderboard& board, const std::string& player, std::int64_t score,
            std::int64_t at = kNoon, const std::string& id = kBoard) {
    std::string why;
    EXPECT_TRUE(board.Report(id, player, score, at, why)) << why;
}

// Passes everything on to a real client and counts what the game asked of it.
class CountingClient final : public GameServicesClient {
public:
    // Takes ownership of the real client. Tests keep a plain reference or pointer to this wrapper
    // before moving it into the engine, and it stays usable for as long as the engine holds the
    // client.
    explicit CountingClient(std::unique_ptr<GameServicesClient> inner) : inner_(std::move(inner)) {}
    void Initialize(const GameServicesConfig& config) override {
        ++initialized;
        inner_->Initialize(config);
    }
    void Activate() override {
        ++activations;
        inner_->Activate();
    }
    bool activated() const override { return inner_->activated(); }
    void Authenticate(std::function<void(bool)> done) override {
        // Counted when asked, not when answered, so a sign-in whose answer is later dropped still
        // shows in the count.
        ++signIns;
        inner_->Authenticate(std::move(done));
    }
    void ReportScore(std::int64_t score, const std::string& id, const std::string& runId,
                     std::function<void(bool)> done) override {
        // Recorded before the inner client sees it, so the list holds what the game asked for, in
        // order, even when the inner client refuses the score.
        reports.push_back(score);
        inner_->ReportScore(score, id, runId, std::move(done));
    }
    void RenamePlayer(const std::string& name,
                      std::function<void(bool, const std::string&)> done) override {
        inner_->RenamePlayer(name, std::move(done));
    }
    void SubmitRun(const FinishedRun& run, std::function<void(bool)> done) override {
        inner_->SubmitRun(run, std::move(done));
    }
    void FetchReplay(const std::string& replay,
                     std::function<void(bool, std::string)> done) override {
        inner_->FetchReplay(replay, std::move(done));
    }
    void ShowLeaderboardUI() override { inner_->ShowLeaderboardUI(); }
    void SetLeaderboardPresenter(LeaderboardPresenter* p) override {
        inner_->SetLeaderboardPresenter(p);
    }
    void RemoveLeaderboardPresenter(LeaderboardPresenter* p) override {
        inner_->RemoveLeaderboardPresenter(p);
    }
    void Update(Engine& engine, double dt) override { inner_->Update(engine, dt); }
    bool busy() const override { return inner_->busy(); }

    int initialized = 0, activations = 0, signIns = 0;
    std::vector<std::int64_t> reports;

private:
    std::unique_ptr<GameServicesClient> inner_;
};

// ---- The game's side: sign-in and submissions ---------------------------------------------------

// The corner of the game scene the sign-in touches: the score counter, the score screen and the
// services object. Whole engine frames run, so results come the way the game gets them.
struct SignInRig {
    // The configuration and the client are in place before any scene is loaded, because the
    // scene's components look for both. The scene builder captures this object, so a rig must stay
    // where it was constructed.
    explicit SignInRig(std::unique_ptr<GameServicesClient> client) {
        engine.config().Set(GPGSIds::kLeaderboardHighScoreKey, kBoard);
        engine.SetGameServices(std::move(client));
        engine.RegisterScene(1, [this](Scene& s) {
            GameObject& text = s.CreateObject("ScoreText");
            text.AddComponent<Text>();
            // The builder runs on each load, so the pointer moves on to the newest scene's
            // counter. A test that loads again must not keep the old one.
            score = &text.AddComponent<Score>();
            s.CreateObject("ScoreBoard").AddComponent<MenuSceneManager>();
            GameObject& services = s.CreateObject("GameServices");
            services.AddComponent<GPGSLeaderboards>();
            services.AddComponent<GPGSAuthentication>();
        });
    }
    // Builds the scene without running a frame. Tests use that gap to look at the state before the
    // client has answered, or to end a run ahead of the sign-in.
    void Load() { ASSERT_TRUE(engine.LoadSceneNow(1)); }
    void Frames(int n = 3) {
        for (int k = 0; k < n; ++k) engine.Frame(kFrame);
    }
    // The counter stops at `points` and hands them over, as at a death or a pause.
    void Stop(int points) {
        // Both forms of the score are set together so they agree, as the counter keeps a float and
        // a whole number side by side.
        score->realScoreFloat = static_cast<float>(points);
        score->realScore = points;
        score->Dead(true);
    }
    int Logged(const char* line) const { return logs.Count(log::Level::Info, line); }

    // Declared first, so it is constructed before the engine and destroyed after it, and messages
    // from the engine's own start and end are captured too. The store likewise precedes the
    // engine, which is given a reference to it.
    log::Capture logs{log::Level::Info};
    MemoryStore store;
    Engine engine{store};
    Score* score = nullptr;
};

TEST(GameServicesSignIn, WithNoStoredBestASuccessfulSignInSubmitsZeroThenEveryHandOver) {
    auto client = Local();
    // The reference is taken before the client moves into the rig. Moving the unique_ptr leaves
    // the client at its address, so the board can be read while the engine owns it.
    LocalLeaderboard& board = client->leaderboard();
    SignInRig rig(std::move(client));
    rig.Load();
    EXPECT_FALSE(rig.score->isAuthenticated) << "signed in before any answer came";
    rig.Frames();
    EXPECT_TRUE(rig.score->isAuthenticated);
    EXPECT_EQ(rig.Logged("Log in başarılı"), 1);
    EXPECT_EQ(rig.Logged("score updated"), 1);
    // The zero becomes the player's best, but it makes no run: a score of 0 adds nothing to the
    // list of runs.
    EXPECT_EQ(board.Read(kBoard).bests, (std::vector<LeaderboardEntry>{{"ada", 0, kNoon}}));

    // A pause, then the death: each stop submits the score reached so far, to the run's one row.
    rig.Stop(1500);
    // Lets the counter go on after the first stop, so the next stop counts as the same run with a
    // higher score.
    rig.score->Dead(false);
    rig.Stop(2600);
    rig.Frames();
    // One submission from the sign-in and one from each of the two stops, at 1500 and 2600.
    EXPECT_EQ(rig.Logged("score updated"), 3);
    const LeaderboardRows rows = board.Read(kBoard);
    EXPECT_EQ(rows.bests, (std::vector<LeaderboardEntry>{{"ada", 2600, kNoon}}));
    // Both stops carried the same run id, so the row made at 1500 was raised to 2600 and no second
    // row appeared.
    EXPECT_EQ(rows.runs, (std::vector<LeaderboardEntry>{{"ada", 2600, kNoon}}));
    EXPECT_EQ(ErrorCount(rig.logs), 0) << Lines(rig.logs);
}

TEST(GameServicesSignIn, ASignInAfterARunEndedSubmitsTheBestIncludingThatRun) {
    struct Case {
        std::optional<std::int32_t> storedBest;
        std::int32_t run;
        std::int64_t submitted;
    };
    // The submitted score is the higher of the stored best and the finished run. With 3000 stored
    // a run of 4200 wins; with 5000 stored the same run loses and 5000 goes out. With nothing
    // stored the run itself is the best.
    const Case cases[] = {{std::nullopt, 4200, 4200}, {3000, 4200, 4200}, {5000, 4200, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("best " + std::to_string(c.storedBest.value_or(-1)) + ", run " +
                     std::to_string(c.run));
        auto counting = std::make_unique<CountingClient>(Local());
        CountingClient& client = *counting;
        SignInRig rig(std::move(counting));
        // Has to be stored before the load, so that the new scene's counter starts out with this
        // best.
        if (c.storedBest) rig.store.SetInt(prefkeys::kHighScorePS, *c.storedBest);
        rig.Load();
        // The run is over before the client answers: nothing goes yet.
        rig.Stop(c.run);
        EXPECT_TRUE(client.reports.empty());
        rig.Frames();
        // Exactly one report: the finished run is not sent separately from the best, so the
        // player's score goes out once.
        EXPECT_EQ(client.reports, (std::vector<std::int64_t>{c.submitted}));
        EXPECT_EQ(rig.Logged("score updated"), 1);
    }
}

TEST(GameServicesSignIn, OfflineKeepsANewBestOnTheDeviceUntilALaterSignIn) {
    auto counting = std::make_unique<CountingClient>(std::make_unique<OfflineGameServices>());
    // Valid while the engine owns this client. The test reads it for the last time before
    // SetGameServices replaces the client further down.
    CountingClient* offline = counting.get();
    SignInRig rig(std::move(counting));
    rig.Load();
    rig.Frames();
    EXPECT_EQ(rig.Logged("login başarısız"), 1);
    EXPECT_FALSE(rig.score->isAuthenticated);
    rig.Stop(3100);
    rig.Frames();
    EXPECT_EQ(rig.store.GetInt(prefkeys::kHighScorePS), 3100);
    // The score was never handed to the client: without a sign-in the counter saves it in the
    // store and stops there.
    EXPECT_TRUE(offline->reports.empty());
    EXPECT_EQ(rig.Logged("score updated"), 0);

    // The network is back for the next scene load: its sign-in submits the best.
    auto local = Local();
    LocalLeaderboard& board = local->leaderboard();
    rig.engine.SetGameServices(std::move(local));
    rig.Load();
    rig.Frames();
    EXPECT_EQ(rig.Logged("Log in başarılı"), 1);
    // The new scene's counter has not scored anything, so 3100 can only come from the store, which
    // outlives the scene and the change of client.
    EXPECT_EQ(board.Read(kBoard).bests, (std::vector<LeaderboardEntry>{{"ada", 3100, kNoon}}));
    EXPECT_EQ(ErrorCount(rig.logs), 0) << Lines(rig.logs);
}

TEST(GameServicesSignIn, EachSceneLoadSignsInAgainOnAClientSetUpOncePerEngine) {
    auto counting = std::make_unique<CountingClient>(Local());
    CountingClient& client = *counting;
    SignInRig rig(std::move(counting));
    rig.Load();
    rig.Frames();
    rig.Load();
    // A new counter is not signed in until its own answer comes.
    EXPECT_FALSE(rig.score->isAuthenticated);
    rig.Frames();
    EXPECT_TRUE(rig.score->isAuthenticated);
    // Three different lifetimes meet here: set-up and activation happen once for an engine, while
    // the sign-in is repeated by each scene load.
    EXPECT_EQ(client.initialized, 1);
    EXPECT_EQ(client.activations, 1);
    EXPECT_EQ(client.signIns, 2);
    EXPECT_EQ(rig.Logged("Log in başarılı"), 2);

    // Another engine in the same process has a client of its own to set up.
    auto second = std::make_unique<CountingClient>(Local());
    // The "already set up" mark must belong to the engine. Kept once for the whole process, it
    // would leave this second client uninitialised, and its sign-in would fail.
    CountingClient& other = *second;
    SignInRig next(std::move(second));
    next.Load();
    next.Frames();
    EXPECT_EQ(other.initialized, 1);
    EXPECT_TRUE(next.score->isAuthenticated);

    // The first engine's next scene load, after the other's: its client is set up already (as
    // when a server plays many replays, each in an engine of its own, turn about).
    rig.Load();
    rig.Frames();
    EXPECT_EQ(client.initialized, 1);
    EXPECT_EQ(client.activations, 1);
    EXPECT_EQ(client.signIns, 3);
}

TEST(GameServicesSignIn, AnAnswerForASceneThatIsGoneIsDropped) {
    auto counting = std::make_unique<CountingClient>(Local());
    CountingClient& client = *counting;
    SignInRig rig(std::move(counting));
    rig.Load();
    rig.Load();  // before the first scene's answer came
    rig.Frames();
    // Both scenes asked, yet one success is logged and one score submitted. The first scene's
    // objects are gone by the time its answer is delivered, so acting on it would touch destroyed
    // components or submit twice.
    EXPECT_EQ(client.signIns, 2);
    EXPECT_EQ(rig.Logged("Log in başarılı"), 1);
    EXPECT_EQ(client.reports.size(), 1u);
    EXPECT_TRUE(rig.score->isAuthenticated);
}

TEST(GameServicesSignIn, WithoutAClientNobodySignsInAndNothingBreaks) {
    SignInRig rig(nullptr);
    rig.Load();
    rig.Frames();
    // A missing client is reported as one error, and the sign-in still ends as a failure, so the
    // scene goes the same way as when offline.
    EXPECT_EQ(ErrorCount(rig.logs), 1) << Lines(rig.logs);
    EXPECT_EQ(rig.Logged("login başarısız"), 1);
    EXPECT_FALSE(rig.score->isAuthenticated);
    rig.Stop(700);
    // Saving the best on the device does not depend on a client.
    EXPECT_EQ(rig.store.GetInt(prefkeys::kHighScorePS), 700);
    // Opening the leaderboard without a client logs a second error and returns, rather than
    // following a null pointer.
    rig.engine.scene().FindObjectOfType<GPGSLeaderboards>()->OpenLeaderboard();
    EXPECT_EQ(ErrorCount(rig.logs), 2) << Lines(rig.logs);
}

// ---- The providers --------------------------------------------------------------------------

TEST(GameServicesProviders, ResultsArriveOnlyFromUpdateInTheOrderAsked) {
    struct Case {
        const char* name;
        bool setUp;
        // The answers expected from two successive updates. The second list holds the result of a
        // report made from inside the first sign-in answer.
        std::vector<std::string> firstUpdate, secondUpdate;
    };
    // The same questions go to a working client, one that is offline and one that was never
    // initialised. They differ in the answers and not in the timing, so the game needs no special
    // path for failures.
    const Case cases[] = {
        {"local", true, {"sign-in yes", "report yes"}, {"report from the answer yes"}},
        {"offline", true, {"sign-in no", "report no"}, {"report from the answer no"}},
        {"local", false, {"sign-in no", "report no"}, {"report from the answer no"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.setUp ? "" : ", not set up"));
        log::Capture logs;
        MemoryStore store;
        Engine engine{store};
        std::unique_ptr<GameServicesClient> client;
        if (std::string(c.name) == "local")
            client = Local();
        else
            client = std::make_unique<OfflineGameServices>();
        if (c.setUp) {
            client->Initialize({});
            client->Activate();
        }
        std::vector<std::string> got;
        // Makes a callback that appends its label and outcome to the list. The label is held as a
        // pointer, which is fine for the string literals passed here.
        auto note = [&](const char* what) {
            return
                [&got, what](bool ok) { got.push_back(std::string(what) + (ok ? " yes" : " no")); };
        };
        client->Authenticate([&](bool ok) {
            got.push_back(ok ? "sign-in yes" : "sign-in no");
            // Asked while answers are being delivered. It has to wait for the next update: handing
            // it out in the same pass would let a callback that keeps asking hold up the frame
            // without end.
            client->ReportScore(7, kBoard, {}, note("report from the answer"));
        });
        client->ReportScore(5, kBoard, {}, note("report"));
        // Nothing may answer within the call itself, since callers may not have finished their own
        // set-up when they ask.
        EXPECT_TRUE(got.empty());
        client->Update(engine, kFrame);
        EXPECT_EQ(got, c.firstUpdate);
        got.clear();
        client->Update(engine, kFrame);
        EXPECT_EQ(got, c.secondUpdate);
        // Asking an uninitialised client is the caller's mistake and says so; offline failing is
        // no mistake.
        EXPECT_EQ(ErrorCount(logs) > 0, !c.setUp) << Lines(logs);
    }
}

TEST(GameServicesProviders, AreChosenByNameAndAnUnknownNameListsThem) {
    struct Case {
        const char* name;
        bool local, offline;
    };
    // An empty name selects the local provider, the same as "local". An unknown name selects none.
    const Case cases[] = {
        {"", true, false}, {"local", true, false}, {"offline", false, true}, {"ftp", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::Capture logs;
        Config config;
        std::string error;
        auto client = MakeGameServicesClient(c.name, config, "", error);
        // A dynamic_cast of a null pointer gives null, so the unknown name needs no branch here:
        // both expectations are false for it.
        EXPECT_EQ(dynamic_cast<LocalGameServices*>(client.get()) != nullptr, c.local);
        EXPECT_EQ(dynamic_cast<OfflineGameServices*>(client.get()) != nullptr, c.offline);
        if (client) {
            EXPECT_TRUE(error.empty()) << error;
        } else {
            // The message repeats the rejected name in quotes and lists the valid ones. A refusal
            // comes back through the error text and is not logged as well.
            EXPECT_NE(error.find("\"ftp\""), std::string::npos) << error;
            EXPECT_NE(error.find("local, offline"), std::string::npos) << error;
        }
        EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
    }
}

TEST(GameServicesProviders, TheLocalProfileIsNamedAfterTheLoginAsPlainText) {
    struct Case {
        const char* user;
        std::string name;
    };
    // Outer spaces are trimmed, while control characters and invalid bytes are dropped from the
    // middle. A name with nothing left becomes "Player". The last case has 26 letters and 10
    // digits, 36 characters, and keeps 32: the letters and the digits 0 to 5. Quotes and SQL stay
    // as they are, because the name is plain text.
    const Case cases[] = {
        {nullptr, "Player"},
        {"", "Player"},
        {"ada", "ada"},
        {"  ada lovelace ", "ada lovelace"},
        {"a\nb\tc\x7f", "abc"},
        {"\x01\x02  ", "Player"},
        {"bad\xffname", "badname"},
        {"çağrı", "çağrı"},
        {"'); DROP TABLE runs; --", "'); DROP TABLE runs; --"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalProfileName(c.user), c.name) << c.name;
}

// ---- The local leaderboard ----------------------------------------------------------------------

TEST(LocalLeaderboardRows, KeepEachPlayersBestAndTheirRunsHighestFirst) {
    struct Reported {
        const char* board;
        const char* player;
        std::int64_t score, at;
    };
    // Each line says what it shows about the rows below.
    const Reported reports[] = {
        {"a", "ada", 300, 1},  // a first run
        {"a", "bob", 500, 2},  // another player
        {"a", "ada", 200, 3},  // lower than ada's best: a run, not a best
        {"a", "ada", 300, 4},  // ada's best again (as at a sign-in): the run keeps its first date
        {"a", "cy", 500, 5},   // bob's score later: bob stays ahead
        {"b", "ada", 900, 6},  // another leaderboard keeps its own rows
        {"a", "ada", 0, 7},    // nothing scored: no run, the best stays
        {"a", "'); DROP TABLE runs; --", 100, 8},  // a name is only ever data
    };
    auto owner = LocalLeaderboard::Open({});
    LocalLeaderboard& board = *owner;
    // Fed in the order of the table. The dates rise with it, so "later" in the notes above means
    // both a later call and a later date.
    for (const Reported& r : reports) Report(board, r.player, r.score, r.at, r.board);

    const std::string drop = "'); DROP TABLE runs; --";
    const LeaderboardRows a = board.Read("a");
    // Equal scores are ordered by date: bob reached 500 at 2 and cy at 5. Ada's best keeps date 1,
    // as neither the equal 300 nor the lower scores replace it.
    EXPECT_EQ(a.bests, (std::vector<LeaderboardEntry>{
                           {"bob", 500, 2}, {"cy", 500, 5}, {"ada", 300, 1}, {drop, 100, 8}}));
    EXPECT_EQ(
        a.runs,
        (std::vector<LeaderboardEntry>{
            {"bob", 500, 2}, {"cy", 500, 5}, {"ada", 300, 1}, {"ada", 200, 3}, {drop, 100, 8}}));
    const LeaderboardRows b = board.Read("b");
    EXPECT_EQ(b.bests, (std::vector<LeaderboardEntry>{{"ada", 900, 6}}));
    // With a single report, the best and the run are the same row.
    EXPECT_EQ(b.runs, b.bests);
    EXPECT_EQ(board.LeaderboardIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(board.Read("c").runs.empty());
}

TEST(LocalLeaderboardRows, KeepOnlyTheTop100Runs) {
    auto board = LocalLeaderboard::Open({});
    // Odd numbers go to ada and even ones to bob, with scores 10 to 1300 in steps of 10. Scores
    // arrive in rising order, so from the 101st report on the lowest kept row has to make way.
    for (int k = 1; k <= 130; ++k) Report(*board, k % 2 ? "ada" : "bob", k * 10);
    auto runs = board->Read(kBoard).runs;
    ASSERT_EQ(runs.size(), 100u);
    EXPECT_EQ(runs.front().score, 1300);
    // The hundred highest of 130 scores start at the 31st, 31 * 10 = 310.
    EXPECT_EQ(runs.back().score, 310);
    Report(*board, "cy", 200);  // below the hundredth: not kept
    Report(*board, "cy", 5000);
    runs = board->Read(kBoard).runs;
    ASSERT_EQ(runs.size(), 100u);
    EXPECT_EQ(runs.front(), (LeaderboardEntry{"cy", 5000, kNoon}));
    // The 5000 took a place at the top and pushed 310 out, leaving 320 last. The earlier 200 never
    // entered, or it would be the last row now.
    EXPECT_EQ(runs.back().score, 320);
    // Bests are kept per player, so there are three: ada, bob and cy.
    EXPECT_EQ(board->Read(kBoard).bests.size(), 3u);
}

TEST(LocalLeaderboardRows, KeepOneRowForEachRunRaisedToItsHighestScore) {
    struct Reported {
        const char* player;
        std::int64_t score, at;
        const char* run;
    };
    // Each line says what it shows about the rows below.
    const Reported reports[] = {
        {"ada", 0, 1, "r1"},     // the hand-over at the run's start: no row yet
        {"ada", 300, 2, "r1"},   // a pause
        {"ada", 800, 3, "r1"},   // the death before a revive: the same row, raised
        {"ada", 500, 4, "r1"},   // a lower hand-over of the run (out of order) changes nothing
        {"ada", 1200, 5, "r1"},  // the run's end: its final score and date
        {"bob", 1200, 6, "r2"},  // another player's run
        {"ada", 1200, 7, ""},    // the best sent again at a sign-in: no new row
        {"ada", 1200, 8, "r3"},  // another run of ada's with the same score is a row of its own
        {"ada", 400, 9, ""},     // a score of no one run keeps a row of its own, as before
    };
    auto board = LocalLeaderboard::Open({});
    for (const Reported& r : reports) {
        std::string why;
        EXPECT_TRUE(board->Report(kBoard, r.player, r.score, r.at, r.run, why)) << why;
    }
    const LeaderboardRows rows = board->Read(kBoard);
    // Run r1 goes from 300 to 800, ignores 500 and ends at 1200 with date 5. Scores of 1200 then
    // follow their dates, 5, 6 and 8, because r2 and r3 are runs of their own. The 1200 without a
    // run id matches ada's best and adds nothing.
    EXPECT_EQ(rows.runs,
              (std::vector<LeaderboardEntry>{
                  {"ada", 1200, 5}, {"bob", 1200, 6}, {"ada", 1200, 8}, {"ada", 400, 9}}));
    // Run r3 only equals ada's best, so the best keeps the date on which 1200 was first reached.
    EXPECT_EQ(rows.bests, (std::vector<LeaderboardEntry>{{"ada", 1200, 5}, {"bob", 1200, 6}}));
}

// The profile is the file's: a login's name names a file that has none, and a rename takes every
// row of the profile's along while leaving everyone else's alone.
TEST(LocalLeaderboardRows, RenamingTheProfileRenamesEveryRowOfItsOwn) {
    TempFolder dir;
    {
        // The inner block destroys this client before the folder is opened again, so what the
        // second client sees comes from the file.
        auto client = Local(dir.path(), "ada");
        EXPECT_EQ(client->leaderboard().ProfileName(), "ada");
        Report(client->leaderboard(), "ada", 300, 1);
        Report(client->leaderboard(), "ada", 200, 2);
        Report(client->leaderboard(), "bob", 500, 3);
        Report(client->leaderboard(), "lin", 900, 4);  // lin's best is higher than ada's
        Report(client->leaderboard(), "ada", 50, 5, "other");
        std::string why;
        ASSERT_TRUE(client->leaderboard().SetProfileName("lin", why)) << why;
    }
    // Another login on the same folder is still the file's profile.
    auto client = Local(dir.path(), "someone");
    // The name passed in is a suggestion for a file without a profile. This file already has one,
    // so "someone" is not used.
    EXPECT_EQ(client->player(), "lin");
    const LeaderboardRows rows = client->leaderboard().Read(kBoard);
    // Ada's runs of 300 and 200 now stand beside the 900 already under lin, and bob's row is
    // untouched. The two players' bests merge into one row holding the higher, 900.
    EXPECT_EQ(rows.runs, (std::vector<LeaderboardEntry>{
                             {"lin", 900, 4}, {"bob", 500, 3}, {"lin", 300, 1}, {"lin", 200, 2}}));
    EXPECT_EQ(rows.bests, (std::vector<LeaderboardEntry>{{"lin", 900, 4}, {"bob", 500, 3}}));
    EXPECT_EQ(client->leaderboard().Read("other").runs,
              (std::vector<LeaderboardEntry>{{"lin", 50, 5}}));
}

TEST(PlayerNames, AreOneTo32PrintableCharacters) {
    struct Case {
        std::string name;
        const char* problem;  // a part of the refusal; empty for a name that is taken
    };
    // Length counts characters, not bytes: 31 letters and two "ç" make 33 characters and are
    // refused, though 32 of any kind pass. Invisible and direction-changing characters count as
    // not printable. Some literals are split because a hex escape would otherwise take the
    // following letter as another digit.
    const Case cases[] = {
        {"ada", ""},
        {"x", ""},
        {std::string(32, 'x'), ""},
        {"çağrı 東京", ""},
        {"'); DROP TABLE runs; --", ""},
        {"", "at least 1 character"},
        {"   ", "at least 1 character"},
        {std::string(33, 'x'), "at most 32 characters"},
        {std::string(31, 'x') + "çç", "at most 32 characters"},
        {"a\nb", "printable"},
        {"a\x01"
         "b",
         "printable"},
        {"tab\there", "printable"},
        {"del\x7f", "printable"},
        {"c1\xc2\x85", "printable"},
        {"bad\xff"
         "byte",
         "printable"},
        {"rtl\xe2\x80\xae"
         "evil",
         "printable"},
        {"zero\xe2\x80\x8bwidth", "printable"},
    };
    for (const Case& c : cases) {
        const std::string problem = PlayerNameProblem(c.name);
        // A case with an expected text must be refused with a message containing it. A valid name
        // must give an empty problem, which is how callers tell the two apart.
        if (*c.problem)
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        else
            EXPECT_EQ(problem, "") << c.name;
    }
}

TEST(LocalLeaderboardFile, AFileOfTheFormerSchemaIsBroughtUpWithEveryRow) {
    // Made by the build before runs had their own row and the file its profile.
    const fs::path old = fs::path(ROLLWAY_SOURCE_DIR) / "tests/data/leaderboard_schema1.db";
    TempFolder dir;
    const fs::path file = dir.path() / LocalLeaderboard::kFileName;
    // The test works on a copy, because opening the file upgrades it in place and the stored
    // example has to keep its former schema.
    fs::copy_file(old, file);
    log::Capture logs;
    {
        auto client = Local(dir.path(), "ada");
        LocalLeaderboard& board = client->leaderboard();
        EXPECT_EQ(board.file(), file) << "kept in its file, not moved aside";
        const LeaderboardRows rows = board.Read("rollway_high_score");
        EXPECT_EQ(rows.runs, (std::vector<LeaderboardEntry>{{"bob", 4100, 1773300000},
                                                            {"ada", 2600, 1773400100},
                                                            {"ada", 1500, 1773400000},
                                                            {"ada", 900, 1773200000}}));
        EXPECT_EQ(rows.bests, (std::vector<LeaderboardEntry>{{"bob", 4100, 1773300000},
                                                             {"ada", 2600, 1773400100}}));
        EXPECT_EQ(board.Read("other").runs,
                  (std::vector<LeaderboardEntry>{{"ada", 70, 1773100000}}));
        // The file had no profile, so the login's name was adopted. Rows already under that name
        // therefore count as the profile's own.
        EXPECT_EQ(board.ProfileName(), "ada") << "the login's rows are the profile's";
        std::string why;
        // Two reports under one run id after the upgrade: 1000 makes the row and 3000 raises it,
        // which shows that upgraded files can tell runs apart.
        for (std::int64_t score : {1000, 3000})
            EXPECT_TRUE(board.Report("rollway_high_score", "ada", score, kNoon, "run", why)) << why;
    }
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
    EXPECT_EQ(Tables(file), (std::vector<std::string>{"bests", "profile", "runs"}));
    auto again = LocalLeaderboard::Open(dir.path());
    const LeaderboardRows rows = again->Read("rollway_high_score");
    // Four rows came over from the former file and the new run adds one. Its 3000 falls between
    // bob's 4100 and ada's 2600, hence index 1.
    ASSERT_EQ(rows.runs.size(), 5u);
    EXPECT_EQ(rows.runs[1], (LeaderboardEntry{"ada", 3000, kNoon})) << "the new run's one row";
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
}

TEST(LocalLeaderboardFile, SurvivesReopeningInAFileOfItsOwn) {
    TempFolder dir;
    log::Capture logs;
    // The preferences stay open in the same folder throughout, so the test also shows that the two
    // databases do not get in each other's way.
    auto prefs = OpenPersistentStore(dir.path());
    prefs->SetInt(prefkeys::kHighScorePS, 1);
    LeaderboardRows before;
    {
        // The block ends the first board's life, so the second one reads what was written to disk
        // and shares nothing in memory.
        auto board = LocalLeaderboard::Open(dir.path());
        EXPECT_EQ(board->file(), dir.path() / "leaderboard.db");
        Report(*board, "ada", 420, 10);
        Report(*board, "bob", 990, 20);
        before = board->Read(kBoard);
    }
    auto board = LocalLeaderboard::Open(dir.path());
    const LeaderboardRows after = board->Read(kBoard);
    EXPECT_EQ(after.bests, before.bests);
    EXPECT_EQ(after.runs, before.runs);
    EXPECT_EQ(after.runs.size(), 2u);
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
    // Each file holds its own tables and none of the other's: scores never enter the saved state,
    // nor settings the leaderboard.
    EXPECT_EQ(Tables(dir.path() / "leaderboard.db"),
              (std::vector<std::string>{"bests", "profile", "runs"}));
    EXPECT_EQ(Tables(dir.path() / "prefs.db"), (std::vector<std::string>{"prefs"}));
}

struct Damage {
    const char* name;
    // Writes a damaged file at the given path. A plain function pointer, so the lambdas below
    // cannot capture anything and have to work from the path alone.
    void (*make)(const fs::path& file);
};

// Four ways a file can be unusable, from bytes that are no database to a valid database with the
// wrong contents. Some show up when the file is opened and others only when its tables are read or
// checked.
const Damage kDamages[] = {
    {"garbage",
     [](const fs::path& file) {
         WriteBytes(file, std::string(3000, '\x5a'));
         // A leftover companion file lies beside the garbage. It must not be applied to the fresh
         // database that takes over the name.
         WriteBytes(file.string() + "-wal", "stale wal bytes");
     }},
    {"the saved state's file",
     [](const fs::path& file) {
         const fs::path other = file.parent_path() / "elsewhere";
         // The store is a temporary and closes at the end of the statement, so prefs.db is
         // finished before it is copied.
         OpenPersistentStore(other)->SetInt(prefkeys::kCoin, 5);
         fs::copy_file(other / "prefs.db", file);
     }},
    {"corrupt pages",
     [](const fs::path& file) {
         {
             auto board = LocalLeaderboard::Open(file.parent_path());
             // 300 different players with names over 100 characters give 300 rows of bests, enough
             // to spread the data well past the first 4096 bytes that the damage below leaves
             // alone.
             for (int k = 0; k < 300; ++k)
                 Report(*board, std::string(100, 'p') + std::to_string(k), k + 1);
         }
         // Opening for both reading and writing keeps the existing contents; writing alone would
         // empty the file first.
         std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
         const std::string junk(4096, '\x5a');
         // Skips the first 4096 bytes, so the database header stays intact and the file still
         // looks like SQLite. The damage lies in the pages behind it.
         f.seekp(4096);
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
     }},
    {"runs table missing",
     [](const fs::path& file) {
         Report(*LocalLeaderboard::Open(file.parent_path()), "ada", 1);
         RawSql(file, "DROP TABLE runs");
     }},
};

class LocalLeaderboardDamaged : public testing::TestWithParam<Damage> {};

TEST_P(LocalLeaderboardDamaged, IsMovedAsideKeptAndReplacedByAFreshFile) {
    TempFolder dir;
    const fs::path file = dir.path() / "leaderboard.db";
    GetParam().make(file);
    // Read before the board is opened, as the bytes to compare with the file that was moved aside.
    const std::string oldBytes = ReadBytes(file);
    ASSERT_FALSE(oldBytes.empty());

    log::Capture logs;
    auto board = LocalLeaderboard::Open(dir.path());
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // SQLite's companion files may be moved along under the same prefix. They are left out so
        // that the count below is about the database itself.
        const bool companion =
            name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with("leaderboard.db.damaged-") && !companion)
            aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), oldBytes);
    ASSERT_EQ(ErrorCount(logs), 1) << Lines(logs);
    // The one error names the new path, so a player can find the old scores again.
    EXPECT_TRUE(logs.Contains(log::Level::Error, aside[0].string())) << Lines(logs);

    EXPECT_EQ(board->file(), file);
    EXPECT_TRUE(board->Read(kBoard).runs.empty());
    Report(*board, "ada", 64);
    // Closes the fresh file before it is opened again, so the row read next has really been
    // stored.
    board.reset();
    EXPECT_EQ(LocalLeaderboard::Open(dir.path())->Read(kBoard).runs.size(), 1u);
    // Still one error: the replacement opens cleanly, and the file set aside earlier does not
    // cause a second complaint.
    EXPECT_EQ(ErrorCount(logs), 1) << Lines(logs);
}

INSTANTIATE_TEST_SUITE_P(LocalLeaderboardFile, LocalLeaderboardDamaged, testing::ValuesIn(kDamages),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so spaces and apostrophes are dropped: "the saved state's
                             // file" becomes "thesavedstatesfile".
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

TEST(LocalLeaderboardFile, ANewerBuildsFileIsLeftAloneAndThisRunKeepsScoresInMemory) {
    TempFolder dir;
    const fs::path file = dir.path() / "leaderboard.db";
    Report(*LocalLeaderboard::Open(dir.path()), "ada", 1);
    // Raises the schema number beyond what this build knows. The tables themselves stay readable,
    // so the refusal rests on the number alone.
    RawSql(file, "PRAGMA user_version=3");
    const std::string bytes = ReadBytes(file);
    log::Capture logs;
    auto board = LocalLeaderboard::Open(dir.path());
    EXPECT_EQ(ErrorCount(logs), 1) << Lines(logs);
    EXPECT_TRUE(logs.Contains(log::Level::Error, "newer version")) << Lines(logs);
    // An empty path is how the board says that it has no file behind it and keeps scores in
    // memory.
    EXPECT_TRUE(board->file().empty());
    Report(*board, "bob", 2);
    // Bob's row alone: ada's row in the newer file was not taken over.
    EXPECT_EQ(board->Read(kBoard).runs.size(), 1u);
    board.reset();
    // Compared after the board is closed, since closing a database can still write to it.
    EXPECT_EQ(ReadBytes(file), bytes);
}

// ---- The leaderboard screen -----------------------------------------------------------------

TEST(LeaderboardScreenText, DatesAreLocalDaysAndNamesFitTheirColumn) {
    const char* tz = std::getenv("TZ");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv. The
    // pointer itself is used later only to tell an unset variable from an empty one.
    const std::string saved = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    // The C library keeps the time zone it read earlier; tzset makes it read the changed variable.
    tzset();
    EXPECT_EQ(LeaderboardDate(kNoon), "2026-03-14");
    EXPECT_EQ(LeaderboardDate(0), "1970-01-01");
    if (tz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Without this second call the tests that follow in the process would go on in UTC.
    tzset();

    const Font& font = Font::Builtin(FontStyle::Bold);
    EXPECT_EQ(FitName("ada", 44, 390, FontStyle::Bold), "ada");
    // A line break becomes a space, so the name stays on one line of its column.
    EXPECT_EQ(FitName("a\nb", 44, 390, FontStyle::Bold), "a b");
    const std::string cut = FitName(std::string(60, 'W'), 44, 390, FontStyle::Bold);
    EXPECT_TRUE(cut.ends_with("…")) << cut;
    EXPECT_LE(font.MeasureLine(cut, 44), 390);
    // Bounds the waste. If one more W already passes 390 less the width of a W, the cut leaves
    // less than about two such letters of free space.
    EXPECT_GT(font.MeasureLine(cut + "W", 44), 390 - font.Advance(U'W', 44));

    // The cut is the longest start of the name that fits with the ellipsis, as measured whole:
    // kerned pairs, wide and narrow letters and characters of several bytes alike.
    for (const std::string name :
         {"AVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAVAV", "Tá Tá Tá Tá Tá Tá Tá Tá Tá",
          "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
          "çağrı çağrı çağrı çağrı çağrı çağrı"}) {
        const std::string fitted = FitName(name, 44, 390, FontStyle::Bold);
        ASSERT_TRUE(fitted.ends_with("…")) << name;
        // The ellipsis is one character but several bytes, so its length is taken from the string
        // itself.
        const std::string kept = fitted.substr(0, fitted.size() - std::string("…").size());
        EXPECT_TRUE(name.starts_with(kept)) << fitted;
        EXPECT_LE(font.MeasureLine(fitted, 44), 390) << fitted;
        // Moves past one whole character of the original name, whatever its length in bytes, to
        // form the next longer start.
        std::size_t next = kept.size();
        NextCodePoint(name, next);
        // The longer start is measured together with its ellipsis, because kerning makes the width
        // of the whole differ from the sum of its parts.
        EXPECT_GT(font.MeasureLine(name.substr(0, next) + "…", 44), 390)
            << fitted << ": one character more would have fitted";
    }
}

// The real game scene for a returning player, with the client given, and a finger to tap with.
class LeaderboardScreenTest : public testing::Test {
protected:
    // Runs once for the whole suite, since the registry is global to the process and does not
    // belong to an engine.
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }

    // Builds the engine around the fixture's store. Values a test wants the scene to find, such as
    // a best, must be stored before this call. Configuration, client and scenes are set before the
    // load, and the three frames after it let the sign-in answer arrive.
    void Start(std::unique_ptr<GameServicesClient> client) {
        store.SetInt(prefkeys::kIsGameNew, 1);
        engine = std::make_unique<Engine>(store, 6);
        SetDefaultConfiguration(engine->config());
        engine->SetGameServices(std::move(client));
        // The app always has a rewarded-video provider; this screen needs none to play.
        std::string why;
        engine->SetAds(MakeRewardedVideoService("never", engine->config(), why));
        RegisterScenes(*engine);
        ASSERT_TRUE(engine->LoadSceneNow(kGameScene));
        Frames(3);
        screen = engine->scene().FindObjectOfType<LeaderboardScreen>();
        ASSERT_NE(screen, nullptr);
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine->Frame(kFrame);
    }
    // Find does not return hidden objects here, so a null result means "not on screen" even when
    // the object still exists.
    bool Shown(const char* name) { return engine->scene().Find(name) != nullptr; }
    // Presses and releases at the centre of the named object, with frames between so that the
    // interface sees two separate events. The assertions end this helper and not the calling test.
    void Tap(const char* name) {
        GameObject* object = engine->scene().Find(name);
        ASSERT_NE(object, nullptr) << name << " is not shown";
        Rect r;
        ASSERT_TRUE(engine->ui().ScreenRect(*object, r)) << name;
        engine->input().QueuePointer(1, PointerPhase::Down, r.center());
        Frames(2);
        engine->input().QueuePointer(1, PointerPhase::Up, r.center());
        Frames(2);
    }
    void Escape() {
        engine->input().QueueKeyDown(Key::Escape);
        Frames(2);
    }
    // The shown rows as "rank player score date".
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (const auto& row : screen->rows) {
            // The row objects are a fixed set that is reused from page to page; those beyond the
            // end of the list are hidden and hold no entry.
            if (!row.object->activeInHierarchy()) continue;
            out.push_back(row.rank->text + " " + row.player->text + " " + row.score->text + " " +
                          row.date->text);
        }
        return out;
    }

    log::Capture logs{log::Level::Info};
    MemoryStore store;
    std::unique_ptr<Engine> engine;
    LeaderboardScreen* screen = nullptr;
};

TEST_F(LeaderboardScreenTest, OpensFromTheMenuButtonListsTheRunsAndGoesBack) {
    auto client = Local({}, "ada");
    // Uses the id from the default configuration, because the real scene reads that board and not
    // kBoard.
    Report(client->leaderboard(), "bob", 5200, kNoon - 86400, "rollway_high_score");
    Report(client->leaderboard(), "cy", 800, kNoon - 86400, "rollway_high_score");
    store.SetInt(prefkeys::kHighScorePS, 3100);
    Start(std::move(client));
    ASSERT_TRUE(Shown("MainMenu"));
    EXPECT_FALSE(Shown("Leaderboard"));

    Tap("LeaderboardButton");
    ASSERT_TRUE(Shown("Leaderboard"));
    EXPECT_TRUE(Shown("MainMenu")) << "the screen lies over the menu";
    const std::string yesterday = LeaderboardDate(kNoon - 86400), today = LeaderboardDate(kNoon);
    // Ada's 3100 was never reported by the test. It comes from the stored best, submitted by the
    // sign-in on the client's fixed clock, and so carries today's date between the two older runs.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 bob 5200 " + yesterday, "2 ada 3100 " + today,
                                                "3 cy 800 " + yesterday}));
    EXPECT_EQ(screen->bestText->text, "3100");
    EXPECT_EQ(screen->statusText->text, "signed in as ada");
    // Three rows fit on one page, so there is nothing to turn.
    EXPECT_FALSE(Shown("Pager"));

    Tap("BackButton");
    EXPECT_FALSE(Shown("Leaderboard"));
    EXPECT_TRUE(Shown("MainMenu"));

    // Escape closes the screen and only the screen; on the menu it still quits.
    Tap("LeaderboardButton");
    ASSERT_TRUE(Shown("Leaderboard"));
    Escape();
    EXPECT_FALSE(Shown("Leaderboard"));
    EXPECT_FALSE(engine->quitRequested());
    // With the screen closed, the same key reaches the menu. The first press must not count for
    // both, or closing the leaderboard would end the game.
    Escape();
    EXPECT_TRUE(engine->quitRequested());
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
}

TEST_F(LeaderboardScreenTest, PagesThroughTheTopRuns) {
    auto client = Local({}, "ada");
    // Scores rise with the number, so p25 leads with 2500. At ten rows a page, 25 runs make pages
    // of 10, 10 and 5.
    for (int k = 1; k <= 25; ++k)
        Report(client->leaderboard(), "p" + std::to_string(k), k * 100, kNoon,
               "rollway_high_score");
    Start(std::move(client));
    Tap("LeaderboardButton");
    ASSERT_TRUE(Shown("Pager"));
    struct Step {
        const char* tap;
        const char* page;
        std::size_t rows;
        std::string first;
    };
    const std::string date = " " + LeaderboardDate(kNoon);
    // Going forward on the last page changes nothing: the second "3 / 3" step expects the same
    // five rows. Ranks run on across pages, so page two starts at 11.
    const Step steps[] = {
        {nullptr, "1 / 3", 10, "1 p25 2500" + date},
        {"NextPage", "2 / 3", 10, "11 p15 1500" + date},
        {"NextPage", "3 / 3", 5, "21 p5 500" + date},
        {"NextPage", "3 / 3", 5, "21 p5 500" + date},
        {"PreviousPage", "2 / 3", 10, "11 p15 1500" + date},
    };
    for (const Step& s : steps) {
        if (s.tap) Tap(s.tap);
        SCOPED_TRACE(s.page);
        EXPECT_EQ(screen->pageText->text, s.page);
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), s.rows);
        EXPECT_EQ(rows.front(), s.first);
    }
    EXPECT_EQ(screen->bestText->text, "0") << "ada's best is the 0 her sign-in submitted";
}

TEST_F(LeaderboardScreenTest, OfflineItShowsTheBestKeptOnTheDevice) {
    store.SetInt(prefkeys::kHighScorePS, 900);
    Start(std::make_unique<OfflineGameServices>());
    Tap("LeaderboardButton");
    ASSERT_TRUE(Shown("Leaderboard"));
    EXPECT_FALSE(screen->signedIn());
    EXPECT_EQ(screen->bestText->text, "900");
    // The list stays empty although a best is known: that score is the device's own and is not
    // passed off as a leaderboard row.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(screen->listNote->text, "The leaderboard is offline.");
}

TEST_F(LeaderboardScreenTest, WithoutAClientTheButtonStaysDim) {
    Start(nullptr);
    auto* button = engine->scene().Find("LeaderboardButton")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable);
    // The handler is still connected, so the closed screen below is due to the button being
    // disabled and not to a missing link.
    EXPECT_EQ(button->onClick, "GPGSLeaderboards.OpenLeaderboard");
    Tap("LeaderboardButton");
    EXPECT_FALSE(Shown("Leaderboard"));
}

// A name far past the cap takes the same way in as any other: it is cut where it enters, so
// neither the file, the list nor the screen's fitting ever holds more than the cap.
TEST_F(LeaderboardScreenTest, NamesAreCappedOnEveryWayIn) {
    const std::string longName(3000, 'W');
    // The cap is 32 characters, as the literal cases below show. They count "ç" as one character
    // although it takes two bytes.
    const std::string capped(kMaxPlayerNameLength, 'W');
    EXPECT_EQ(CapPlayerName(longName), capped);
    EXPECT_EQ(CapPlayerName(std::string(40, 'x') + "ç"), std::string(32, 'x'));
    EXPECT_EQ(CapPlayerName(std::string(31, 'x') + "çç"), std::string(31, 'x') + "ç")
        << "a character is never cut in half";
    EXPECT_EQ(Local({}, longName)->player(), capped) << "the profile";

    TempFolder dir;
    {
        auto board = LocalLeaderboard::Open(dir.path());
        Report(*board, longName, 10);
    }
    // Another program's rows, with names the game would never have written.
    const std::string sql = "INSERT INTO bests VALUES('" + kBoard + "', '" + longName +
                            "x', 20, 0); INSERT INTO runs(leaderboard, player, score, reported_at)"
                            " VALUES('" +
                            kBoard + "', '" + longName + "x', 20, 0);";
    // Written past the game's own code, so capping on the way in cannot help here; the name has to
    // be cut when the rows are read.
    RawSql(dir.path() / LocalLeaderboard::kFileName, sql.c_str());
    const LeaderboardRows rows = LocalLeaderboard::Open(dir.path())->Read(kBoard);
    ASSERT_EQ(rows.runs.size(), 2u);
    ASSERT_EQ(rows.bests.size(), 2u);
    // The game's own name of 3000 letters and the other program's of 3001 both read back as the
    // same capped name, yet stay two rows.
    for (const auto* list : {&rows.runs, &rows.bests})
        for (const LeaderboardEntry& e : *list) EXPECT_EQ(e.player, capped) << "the file";

    // A client that sends whatever it likes.
    Start(nullptr);
    // Handed straight to the screen without a leaderboard file in between, so the screen's own
    // capping is what is tested.
    LeaderboardView view;
    view.signedIn = true;
    view.player = longName;
    view.leaderboards.push_back({GPGSIds::leaderboard_high_score(engine->config()),
                                 {{longName, 7, kNoon}},
                                 {{longName, 7, kNoon}}});
    screen->ShowLeaderboard(view);
    ASSERT_EQ(screen->runs().size(), 1u);
    EXPECT_EQ(screen->runs()[0].player, capped) << "the screen";
    EXPECT_EQ(screen->statusText->text.rfind("signed in as ", 0), 0u);
    // The player's name and the names in the rows are cut in the same way. If one were left long,
    // the screen would not find the player's own row and its 7.
    EXPECT_EQ(screen->bestText->text, "7") << "the player is still known by the capped name";
}

// An online board's view: three lists, the player known by account (another player may carry the
// same name), ranks from the server, and WATCH where a replay is kept.
TEST_F(LeaderboardScreenTest, AnOnlineBoardsTabsShowTheirListsTheRankAndWatch) {
    Start(nullptr);
    LeaderboardView view;
    view.signedIn = true;
    view.online = true;
    view.player = "ada";
    view.playerId = "1";
    LeaderboardRows board;
    board.leaderboardId = GPGSIds::leaderboard_high_score(engine->config());
    // Two rows carry the name ada with different account ids, "1" and "3". The view's player is
    // "1", so the row of 400 is someone else's. The last field is the replay's path, and an empty
    // one means that none is kept.
    board.runs = {{"bo", 900, 0, "2", 1, "/v1/runs/2/replay"},
                  {"ada", 500, 0, "1", 2, "/v1/runs/1/replay"},
                  {"ada", 400, 0, "3", 3, ""}};
    board.weekly = {{"ada", 500, 0, "1", 1, "/v1/runs/1/replay"}};
    board.around = {{"bo", 900, 0, "2", 1, "/v1/runs/2/replay"},
                    {"ada", 500, 0, "1", 2, "/v1/runs/1/replay"},
                    {"ada", 400, 0, "3", 3, ""}};
    board.bests = {{"ada", 500, 0, "1", 2, ""}};
    // Rank and number of players differ between the overall and the weekly list, so the rank line
    // shows which of the two a tab uses.
    board.rank = 2;
    board.players = 3;
    board.weeklyRank = 1;
    board.weeklyPlayers = 1;
    view.leaderboards.push_back(board);
    screen->ShowLeaderboard(view);
    EXPECT_EQ(screen->bestText->text, "500");

    const struct {
        const char* tab;  // the button pressed
        int index;
        std::vector<std::string> rows;
        const char* rank;
        std::vector<bool> watch;
    } cases[] = {
        {"Tab1", 1, {"1 ada 500 "}, "RANK 1 OF 1", {true}},
        {"Tab2", 2, {"1 bo 900 ", "2 ada 500 ", "3 ada 400 "}, "RANK 2 OF 3", {true, true, false}},
        {"Tab0", 0, {"1 bo 900 ", "2 ada 500 ", "3 ada 400 "}, "RANK 2 OF 3", {true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        Tap(c.tab);
        EXPECT_EQ(screen->tab(), c.index);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(screen->rankText->text, c.rank);
        std::vector<bool> watch;
        // Looks at the filled rows alone, as the hidden ones hold no entry to compare.
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            watch.push_back(screen->rows[k].watch->gameObject().activeSelf());
        EXPECT_EQ(watch, c.watch);
    }
    // The own row is the account's, not every row of that name.
    EXPECT_EQ(screen->rows[1].player->color, screen->ownName);
    EXPECT_EQ(screen->rows[2].player->color, screen->otherName);

    // A board kept on this device has no tabs and no WATCH.
    LeaderboardView local;
    local.signedIn = true;
    local.player = "ada";
    local.leaderboards.push_back(
        {board.leaderboardId, {{"ada", 500, kNoon}}, {{"ada", 500, kNoon}}});
    screen->ShowLeaderboard(local);
    // A request for a tab that a local board does not have leaves the screen on its first list.
    // The online view shown before must not leave its tabs or buttons behind either.
    screen->ShowTab(2);
    EXPECT_EQ(screen->tab(), 0);
    EXPECT_FALSE(Shown("Tab0"));
    EXPECT_FALSE(screen->rows[0].watch->gameObject().activeSelf());
    EXPECT_EQ(screen->rows[0].date->text, LeaderboardDate(kNoon));
}

// A whole run as the player has it, in the real game scene: a pause and a death before a revive
// hand the score over along the way, and the run is still one row, with the score it ended on.
TEST_F(LeaderboardScreenTest, ARunWithAPauseAndAReviveIsOneRowWithItsFinalScore) {
    TempFolder dir;
    std::vector<std::int32_t> finals;
    // The second pass reopens the same folder with the same store. Its sign-in sends the stored
    // best again, and that must not add a row for the first run.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Start(Local(dir.path(), "ada"));
        Top* top = engine->scene().FindObjectOfType<Top>(true);
        Score* score = engine->scene().FindObjectOfType<Score>(true);
        ASSERT_NE(top, nullptr);
        ASSERT_NE(score, nullptr);
        ASSERT_TRUE(score->isAuthenticated);
        // The ball cannot die on its own here: only the deaths below end a stretch of the run.
        top->invulnerable = true;
        top->StartGame();
        Frames(60 * 4);
        top->PauseGame();
        // Kept to prove that the run went on after the pause. Without the check below, a run stuck
        // at this score would still give one row and pass.
        const std::int32_t atPause = score->realScore;
        EXPECT_GT(atPause, 0);
        Frames(30);
        top->ContinueGame();
        Frames(60);
        top->Dead();
        Frames(90);
        top->Resurrect();
        Frames(60 * 4);
        top->invulnerable = true;
        Frames(60);
        top->Dead();
        Frames(3);
        EXPECT_GT(score->realScore, atPause + 100);
        finals.push_back(score->realScore);
        // Opens the file a second time while the game still has it open, so the scores must
        // already be written when the run ends and not first at shutdown.
        const LeaderboardRows rows = LocalLeaderboard::Open(dir.path())->Read("rollway_high_score");
        ASSERT_EQ(rows.runs.size(), finals.size()) << "one row per run";
        std::vector<std::int64_t> scores;
        for (const LeaderboardEntry& e : rows.runs) scores.push_back(e.score);
        std::vector<std::int64_t> expected(finals.begin(), finals.end());
        // Sorting through reverse iterators puts the highest score first, the order in which the
        // board returns its runs.
        std::sort(expected.rbegin(), expected.rend());
        EXPECT_EQ(scores, expected);
        // Ends the game and closes its file before the next pass. Start would otherwise open the
        // folder for a new client while the old engine still held it.
        engine.reset();
    }
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
}

TEST_F(LeaderboardScreenTest, TheNameIsEditedInItsFieldAndAnInvalidOneIsRefused) {
    TempFolder dir;
    {
        auto client = Local(dir.path(), "ada");
        Report(client->leaderboard(), "ada", 700, kNoon, "rollway_high_score");
        Report(client->leaderboard(), "bob", 500, kNoon, "rollway_high_score");
        Report(client->leaderboard(), "ada", 300, kNoon, "rollway_high_score");
        Start(std::move(client));
    }
    Tap("LeaderboardButton");
    ASSERT_TRUE(Shown("NameField"));
    // The field belongs to the scene, so the reference holds for the whole test, which loads no
    // other scene.
    InputField& field = *screen->nameField;
    EXPECT_EQ(field.text, "ada");
    const std::string date = " " + LeaderboardDate(kNoon);

    // Refused: the line says why, the text stays in the field to be mended, nothing else changes.
    struct Refused {
        std::string typed;
        const char* says;
    };
    const Refused refused[] = {
        {std::string(40, 'w'), "at most 32 characters"},
        {"   ", "at least 1 character"},
        {"a\x01"
         "b",
         "printable"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.says);
        screen->SubmitName(r.typed);
        // SubmitName is called directly, so the typed text is put into the field by hand. The
        // frames that follow would show it if the screen reset the field to the old name.
        field.text = r.typed;
        Frames(3);
        ASSERT_TRUE(Shown("NameNote"));
        EXPECT_NE(screen->nameNote->text.find(r.says), std::string::npos) << screen->nameNote->text;
        // The refusal takes the place of the status line; the two are not shown together.
        EXPECT_FALSE(Shown("Status"));
        EXPECT_EQ(field.text, r.typed);
        EXPECT_EQ(screen->player(), "ada");
        EXPECT_EQ(Rows(), (std::vector<std::string>{"1 ada 700" + date, "2 bob 500" + date,
                                                    "3 ada 300" + date}));
    }
    // Read from the file itself: a refused name must not have reached the stored profile either.
    EXPECT_EQ(LocalLeaderboard::Open(dir.path())->ProfileName(), "ada");

    // Typed into the field and ended with Enter: every row of the player's shows the new name.
    field.text = "ada";
    // The tap gives the field the keyboard. Text queued before that would have nowhere to go.
    Tap("NameField");
    // Arrives in pieces, one a frame, as from a keyboard. Added to "ada" they make "ada lovelace"
    // with two spaces at the end, which are trimmed on submission.
    for (const char* part : {" ", "love", "lace  "}) {
        engine->input().QueueText(part);
        Frames(1);
    }
    engine->input().QueueUiKey(UiKey::Submit);
    Frames(4);
    EXPECT_EQ(screen->player(), "ada lovelace");
    EXPECT_FALSE(Shown("NameNote"));
    EXPECT_EQ(screen->statusText->text, "signed in as ada lovelace");
    EXPECT_EQ(field.text, "ada lovelace");
    // Both of ada's rows change and keep their score, date and rank, while bob's stays as it was.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1 ada lovelace 700" + date, "2 bob 500" + date,
                                                "3 ada lovelace 300" + date}));
    EXPECT_EQ(LocalLeaderboard::Open(dir.path())->ProfileName(), "ada lovelace");
    EXPECT_EQ(ErrorCount(logs), 0) << Lines(logs);
}

// ---- From the command line --------------------------------------------------------------------

TEST(GameServicesRunner, TheLocalLeaderboardLivesInTheDataFolder) {
    TempFolder dir;
    // The script marks the player as returning, loads the scene, gives the sign-in two frames,
    // opens the screen and dumps the state. The "-" passed to --script makes the game read it from
    // this stream.
    std::istringstream in(
        "pref set IsGameNew int 1\nload 1\nframes 2\nclick LeaderboardButton\nframes 1\ndump\n");
    std::ostringstream out, err;
    const int code = RunGame({"--headless", "--seed", "3", "--data-dir", dir.path().string(),
                              "--services", "local", "--script", "-"},
                             {in, out, err, false});
    ASSERT_EQ(code, 0) << err.str();
    // The best is 0 because the folder was new and the sign-in submitted a best of nothing.
    EXPECT_NE(out.str().find("\"LeaderboardScreen\":{\"shown\":true,\"signedIn\":true,\"best\":0"),
              std::string::npos)
        << out.str().substr(0, 400);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "leaderboard.db"));

    // An unknown provider ends the program with code 2 and lists the valid names on the error
    // stream, so a mistyped name does not quietly fall back to another provider.
    std::istringstream none("quit\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(RunGame({"--headless", "--no-save", "--services", "ftp", "--script", "-"},
                      {none, out2, err2, false}),
              2);
    EXPECT_NE(err2.str().find("local, offline"), std::string::npos) << err2.str();
}

}  // namespace
}  // namespace rw
