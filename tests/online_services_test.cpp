// The online provider against the real leaderboard server on loopback: the device's account, the
// session renewed, finished runs delivered once (while the server is down too), the boards the
// leaderboard screen shows; the headless game signing in and showing the world board; and the
// provider's own readers of outside text.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <thread>

#include "app/CommandLine.h"
#include "content/Configuration.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/JsonReader.h"
#include "platform/Log.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/store/MemoryStore.h"
#include "replay/Journal.h"
#include "scoring/OnlinePrefs.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerProcess.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {
namespace {

namespace fs = std::filesystem;
using test::ServerProcess;

constexpr const char* kBoard = "rollway_high_score";

// A replay the game recorded (an autopilot run on `seed`, at most `frames` frames), and the
// score its run came to.
std::string Replay(std::uint64_t seed, int frames) {
    return test::RecordedReplay(seed, frames);
}

std::int64_t ScoreOf(const std::string& replay) {
    return test::DecodedReplay(replay).score;
}

int Mentions(const log::Capture& logs, log::Level level, std::string_view fragment) {
    int n = 0;
    for (const auto& line : logs.lines())
        n += line.level == level && line.text.find(fragment) != std::string::npos;
    return n;
}

std::string Url(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}

struct Presenter final : LeaderboardPresenter {
    void ShowLeaderboard(const LeaderboardView& view) override { views.push_back(view); }
    std::vector<LeaderboardView> views;
};

// One device: its saved state, an engine to update the client with, the client.
class Device {
public:
    explicit Device(const std::string& url, std::string name = "ada",
                    OnlineGameServices::Clock clock = {})
        : url_(url), name_(std::move(name)), clock_(std::move(clock)) {
        Relaunch();
    }
    ~Device() {
        if (client_) client_->RemoveLeaderboardPresenter(&presenter_);
    }

    // A new launch of the game on the same saved state.
    void Relaunch() {
        if (client_) client_->RemoveLeaderboardPresenter(&presenter_);
        client_ = std::make_unique<OnlineGameServices>(url_, MakeHttpTransport(), name_, clock_);
        client_->SetSavedState(MakeOnlinePrefs(store));
        client_->Initialize({});
        client_->Activate();
        client_->SetLeaderboardPresenter(&presenter_);
    }

    OnlineGameServices& client() { return *client_; }

    // Updates the client (each update `dt` seconds of the game's clock) until `done`; false when
    // it did not come within a bound of real time, which only a broken exchange reaches.
    template <class Done>
    bool Until(Done done, double dt = 0.02) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            client_->Update(engine, dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Until nothing is under way.
    bool Settle(double dt = 0.02) {
        return Until([&] { return !client_->busy(); }, dt);
    }

    bool SignIn() {
        std::optional<bool> answer;
        client_->Authenticate([&](bool ok) { answer = ok; });
        EXPECT_TRUE(Until([&] { return answer.has_value(); }));
        return answer.value_or(false);
    }
    bool Submit(const std::string& runId, const std::string& replay) {
        return Submit({runId, kBoard, replay});
    }
    bool Submit(const FinishedRun& run) {
        std::optional<bool> kept;
        client_->SubmitRun(run, [&](bool k) { kept = k; });
        EXPECT_TRUE(Until([&] { return kept.has_value(); }));
        return kept.value_or(false);
    }
    LeaderboardView Board() {
        presenter_.views.clear();
        client_->ShowLeaderboardUI();
        EXPECT_TRUE(Until([&] { return !presenter_.views.empty(); }));
        return presenter_.views.empty() ? LeaderboardView{} : presenter_.views.back();
    }
    // The board once the server has verified `runs` runs of it (verification takes its time).
    LeaderboardRows BoardOnceRanked(std::size_t runs) {
        LeaderboardRows rows;
        for (int k = 0; k < 200; ++k) {
            const LeaderboardView view = Board();
            if (const LeaderboardRows* r = view.Find(kBoard); r && r->runs.size() >= runs)
                return *r;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the board never held " << runs << " runs";
        return rows;
    }

    MemoryStore store;
    Engine engine{store};

private:
    std::string url_, name_;
    OnlineGameServices::Clock clock_;
    std::unique_ptr<OnlineGameServices> client_;
    Presenter presenter_;
};

// The rows of a query on the server's database, each column as text ("" for NULL).
std::vector<std::vector<std::string>> Rows(const fs::path& database, const char* query) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                auto& row = rows.emplace_back();
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                }
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

std::int64_t RunsStored(const fs::path& database) {
    const auto rows = Rows(database, "SELECT COUNT(*) FROM runs");
    return rows.empty() ? -1 : std::stoll(rows[0][0]);
}

// ---- The device's account and its session --------------------------------------------------

TEST(OnlineSignIn, MakesTheDeviceAccountOnceKeepsItAndNeverLogsTheSecret) {
    ServerProcess server;
    log::Capture logs{log::Level::Info};
    Device ada(Url(server.port()));
    ASSERT_TRUE(ada.SignIn());
    EXPECT_TRUE(ada.client().signedIn());
    EXPECT_EQ(ada.client().player(), "ada");
    const auto device = prefreads::OnlineDevice(ada.store);
    ASSERT_TRUE(device) << "the account is kept in the saved state";
    for (const auto& line : logs.lines())
        EXPECT_EQ(line.text.find(device->second), std::string::npos) << line.text;

    // The same saved state on another launch is the same account, not a new one.
    const std::string account = ada.client().accountId();
    ada.Relaunch();
    ASSERT_TRUE(ada.SignIn());
    EXPECT_EQ(ada.client().accountId(), account);
    EXPECT_EQ(prefreads::OnlineDevice(ada.store), device);

    // A secret the server does not know for the device is refused, and the kept account is not
    // swapped for a new one behind the player's back.
    ada.store.SetString(prefkeys::kOnlineSecret, "another-secret-of-twenty");
    ada.Relaunch();
    EXPECT_FALSE(ada.SignIn());
    EXPECT_FALSE(ada.client().signedIn());
    EXPECT_EQ(ada.store.GetString(prefkeys::kOnlineDeviceId), device->first);
    EXPECT_EQ(ada.store.GetString(prefkeys::kOnlineSecret), "another-secret-of-twenty");
}

TEST(OnlineSignIn, NoServerAtTheAddressIsAFailedSignInAndNothingElse) {
    int port = 0;
    {
        ServerProcess gone;
        port = gone.port();
    }
    log::Capture logs{log::Level::Info};
    Device ada(Url(port));
    EXPECT_FALSE(ada.SignIn());
    std::optional<bool> reported;
    ada.client().ReportScore(500, kBoard, "", [&](bool ok) { reported = ok; });
    ASSERT_TRUE(ada.Until([&] { return reported.has_value(); }));
    EXPECT_FALSE(*reported);
    EXPECT_FALSE(ada.Board().signedIn) << "the screen says the board is offline";
    EXPECT_GE(Mentions(logs, log::Level::Error, "the sign-in to"), 1);
}

// An ended session is renewed by one new sign-in, and the call that met it goes through: whether
// the server says so (401) or the device's clock sees the end coming.
TEST(OnlineSession, AnEndedSessionSignsInAgainAndTheCallGoesThrough) {
    struct Case {
        const char* name;
        std::vector<std::string> server;
        OnlineGameServices::Clock clock;
        double waitSeconds;
    };
    const std::int64_t farFuture = std::int64_t{1} << 40;
    const Case cases[] = {
        // The device believes its session still young; the server has ended it.
        {"ended on the server", {"server.sessionSeconds=1"}, [] { return std::int64_t{0}; }, 2.2},
        {"ended by the device's clock", {}, [farFuture] { return farFuture; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(c.server);
        Device ada(Url(server.port()), "ada", c.clock);
        ASSERT_TRUE(ada.SignIn());
        ASSERT_TRUE(ada.Settle());
        const int first = ada.client().signIns();
        // The session's end is the server's clock's business: the one wait in these tests.
        std::this_thread::sleep_for(std::chrono::duration<double>(c.waitSeconds));
        std::optional<bool> renamed;
        ada.client().RenamePlayer("ada lovelace",
                                  [&](bool ok, const std::string&) { renamed = ok; });
        ASSERT_TRUE(ada.Until([&] { return renamed.has_value(); }));
        EXPECT_TRUE(*renamed);
        EXPECT_EQ(ada.client().signIns(), first + 1);
        EXPECT_EQ(ada.Board().player, "ada lovelace");
    }
}

// ---- Finished runs ---------------------------------------------------------------------------

TEST(OnlineRuns, ARunGoesOnceIsVerifiedAndShowsOnBothBoardsWithItsReplay) {
    ServerProcess server;
    Device ada(Url(server.port()), "ada"), cy(Url(server.port()), "cy");
    ASSERT_TRUE(ada.SignIn());
    ASSERT_TRUE(cy.SignIn());
    const std::string replay = Replay(5, 900), longer = Replay(6, 1500);
    ASSERT_GT(ScoreOf(longer), ScoreOf(replay));
    ASSERT_TRUE(ada.Submit("run-1", replay));
    ASSERT_TRUE(ada.Settle());
    EXPECT_EQ(ada.client().deliveredRuns(), std::vector<std::string>{"run-1"});
    // Handed over again (a second death hand-over of the same run): not sent again.
    ASSERT_TRUE(ada.Submit("run-1", replay));
    ASSERT_TRUE(ada.Settle());
    EXPECT_EQ(ada.client().deliveredRuns().size(), 1u);
    EXPECT_TRUE(ada.client().waitingRuns().empty());
    EXPECT_FALSE(ada.store.HasKey(prefkeys::kOnlineOutbox));

    ASSERT_TRUE(cy.Submit("run-9", longer));
    ASSERT_TRUE(cy.Settle());
    const LeaderboardRows rows = ada.BoardOnceRanked(2);
    ASSERT_EQ(rows.runs.size(), 2u);
    EXPECT_EQ(rows.runs[0].player, "cy");
    EXPECT_EQ(rows.runs[0].score, ScoreOf(longer)) << "the score the server computed";
    EXPECT_EQ(rows.runs[1].player, "ada");
    EXPECT_EQ(rows.runs[1].score, ScoreOf(replay));
    EXPECT_EQ(rows.runs[1].playerId, ada.client().accountId());
    ASSERT_EQ(rows.weekly.size(), 2u) << "this week's board has the run too";
    EXPECT_EQ(rows.weekly[1].score, ScoreOf(replay));
    EXPECT_EQ(rows.rank, 2);
    EXPECT_EQ(rows.players, 2);
    EXPECT_EQ(rows.weeklyRank, 2);
    ASSERT_EQ(rows.around.size(), 2u);
    ASSERT_EQ(rows.bests.size(), 1u);
    EXPECT_EQ(rows.bests[0].score, ScoreOf(replay));

    // Anyone may watch a ranked run: its replay comes back byte for byte.
    std::optional<std::string> fetched;
    ada.client().FetchReplay(rows.runs[1].replay, [&](bool ok, std::string bytes) {
        fetched = ok ? bytes : "(failed)";
    });
    ASSERT_TRUE(ada.Until([&] { return fetched.has_value(); }));
    EXPECT_EQ(*fetched, replay);
    EXPECT_EQ(RunsStored(server.database()), 2);
}

TEST(OnlineRuns, ARunTheServerRefusesIsDroppedWithItsReasonNotRetried) {
    ServerProcess server;
    Device ada(Url(server.port()));
    ASSERT_TRUE(ada.SignIn());
    log::Capture logs{log::Level::Error};
    ASSERT_TRUE(ada.Submit("run-bad", "not a replay at all"));
    ASSERT_TRUE(ada.Settle());
    ASSERT_EQ(ada.client().refusedRuns().size(), 1u);
    EXPECT_NE(ada.client().refusedRuns()[0].second.find("422"), std::string::npos)
        << ada.client().refusedRuns()[0].second;
    EXPECT_TRUE(ada.client().waitingRuns().empty());
    EXPECT_EQ(Mentions(logs, log::Level::Error, "refused run run-bad"), 1);
    // A run with nothing to send is refused at once.
    EXPECT_FALSE(ada.Submit("", Replay(5, 900)));
    EXPECT_FALSE(ada.Submit("run-2", ""));
}

TEST(OnlineQueue, RunsMadeWhileTheServerIsDownArriveOnceItIsBackExactlyOnce) {
    // The first server gives the port and the data folder, then goes down.
    ServerProcess first;
    const int port = first.port();
    ASSERT_EQ(first.Stop(), 0);

    Device ada(Url(port));
    EXPECT_FALSE(ada.SignIn());
    ASSERT_TRUE(ada.Submit("run-1", Replay(11, 600)));
    ASSERT_TRUE(ada.Submit("run-2", Replay(12, 900)));
    // Retries while it is down (each update moves the game's clock past the longest pause).
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(ada.Settle(OnlineGameServices::kMostRetryPause));
    EXPECT_EQ(ada.client().waitingRuns(), (std::vector<std::string>{"run-1", "run-2"}));
    EXPECT_TRUE(ada.client().deliveredRuns().empty());
    const std::string kept = ada.store.GetString(prefkeys::kOnlineOutbox);
    EXPECT_NE(kept.find("run-2"), std::string::npos) << "kept in the saved state";

    // The game is closed and launched again; the server comes back on the same port and data.
    ada.Relaunch();
    EXPECT_EQ(ada.client().waitingRuns().size(), 2u);
    ServerProcess back({"server.port=" + std::to_string(port),
                        "server.dataDir=" + (first.folder() / "data").string()});
    ASSERT_EQ(back.port(), port);
    ASSERT_TRUE(ada.SignIn());
    ASSERT_TRUE(
        ada.Until([&] { return ada.client().waitingRuns().empty() && !ada.client().busy(); },
                  OnlineGameServices::kMostRetryPause));
    EXPECT_EQ(ada.client().deliveredRuns(), (std::vector<std::string>{"run-1", "run-2"}));
    EXPECT_EQ(RunsStored(first.database()), 2);

    // A launch that sent a run and was killed before it could note the answer sends it again:
    // the server knows the replay and keeps it once.
    ada.store.SetString(prefkeys::kOnlineOutbox, kept);
    ada.Relaunch();
    ASSERT_TRUE(ada.SignIn());
    ASSERT_TRUE(
        ada.Until([&] { return ada.client().waitingRuns().empty() && !ada.client().busy(); }));
    EXPECT_EQ(ada.client().deliveredRuns().size(), 2u);
    EXPECT_TRUE(ada.client().refusedRuns().empty());
    EXPECT_EQ(RunsStored(first.database()), 2);
}

TEST(OnlineQueue, DamagedWaitingRunsAreDroppedAndTheRestStillGo) {
    ServerProcess server;
    Device ada(Url(server.port()));
    log::Capture logs{log::Level::Error};
    const struct {
        const char* text;
        std::size_t waiting;
    } cases[] = {
        {"not json", 0},
        {"{\"run\":\"a\"}", 0},
        {"[{\"run\":\"a\"},{\"run\":\"b\",\"board\":\"rollway_high_score\",\"replay\":\"eA==\"}]",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ada.store.SetString(prefkeys::kOnlineOutbox, c.text);
        ada.Relaunch();
        EXPECT_EQ(ada.client().waitingRuns().size(), c.waiting);
    }
    EXPECT_EQ(Mentions(logs, log::Level::Error, "dropped"), 3);
}

// ---- Run tickets -------------------------------------------------------------------------------

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each scene is dealt the ticket fetched ahead for it, or none when none came yet; a ticket is
// handed over once, and one too near its end is not dealt at all.
TEST(OnlineTickets, EachSceneIsDealtATicketOfItsOwnFetchedAhead) {
    ServerProcess server;
    std::int64_t now = Now();
    Device ada(Url(server.port()), "ada", [&] { return now; });
    ASSERT_TRUE(ada.SignIn());
    ASSERT_TRUE(ada.Settle());
    OnlineGameServices& c = ada.client();
    EXPECT_FALSE(c.ticketWaiting()) << "nothing is fetched before the game asks";
    EXPECT_FALSE(c.DealRunTicket()) << "the first scene comes before any ticket";
    EXPECT_EQ(c.runTicket(), nullptr);
    ASSERT_TRUE(ada.Settle());
    ASSERT_TRUE(c.ticketWaiting());
    const std::optional<RunTicket> first = c.DealRunTicket();
    ASSERT_TRUE(first);
    ASSERT_NE(c.runTicket(), nullptr);
    EXPECT_EQ(*c.runTicket(), *first);
    EXPECT_LT(first->seed, std::uint64_t{1} << 53);
    EXPECT_FALSE(c.ticketWaiting()) << "handed over, it waits no more";
    EXPECT_FALSE(c.DealRunTicket()) << "a scene loaded at once after gets none, not the same";
    ASSERT_TRUE(ada.Settle());
    const std::optional<RunTicket> second = c.DealRunTicket();
    ASSERT_TRUE(second);
    EXPECT_NE(second->ticket, first->ticket);
    EXPECT_NE(second->seed, first->seed);

    ASSERT_TRUE(ada.Settle());
    ASSERT_TRUE(c.ticketWaiting());
    now += (second->expiresAt - second->issuedAt) - OnlineGameServices::kTicketMargin;
    EXPECT_FALSE(c.ticketWaiting());
    EXPECT_FALSE(c.DealRunTicket()) << "a run might outlast it";
    ASSERT_TRUE(ada.Settle());
    EXPECT_TRUE(c.ticketWaiting()) << "a fresh one took its place";
    EXPECT_EQ(c.ticketsFetched(), 4);
    EXPECT_EQ(Rows(server.database(), "SELECT COUNT(*) FROM tickets")[0][0], "4");
}

// With no server to deal one, tickets are asked for ever more rarely: ten minutes of play
// offline make a handful of tries, not one every half minute.
TEST(OnlineTickets, WithTheServerDownTicketsAreAskedForEverMoreRarely) {
    // Nothing listens on port 1 (only the system may, and does not).
    Device ada(Url(1));
    log::Capture quiet(log::Level::Error);
    EXPECT_FALSE(ada.client().DealRunTicket());
    for (int second = 0; second < 600; ++second) {
        ASSERT_TRUE(ada.Settle(0));
        ada.client().Update(ada.engine, 1.0);
    }
    EXPECT_FALSE(ada.client().ticketWaiting());
    // 30, 60, 120, 240, then every 300 seconds.
    EXPECT_GE(ada.client().signIns(), 4);
    EXPECT_LE(ada.client().signIns(), 6);
}

// A run dealt from a ticket that can no longer serve it still counts, as a run played offline
// on its seed; it is never dropped for its ticket's sake.
TEST(OnlineTickets, ARunWhoseTicketCannotServeGoesAsPlayedOfflineAndStillRanks) {
    ServerProcess server;
    const struct {
        const char* name;
        bool fromServer;  // else a ticket the server never signed (another server's, say)
    } cases[] = {{"expired while the menu showed", true}, {"not this server's", false}};
    std::vector<std::int64_t> scores;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t now = Now();
        Device d(Url(server.port()), c.fromServer ? "ada" : "cy", [&] { return now; });
        ASSERT_TRUE(d.SignIn());
        RunTicket ticket{"v1.AAAAAAAAAAAAAAAA.1.42.0.99999999999.AAAA", 42, now - 600, now + 600};
        if (c.fromServer) {
            d.client().DealRunTicket();
            ASSERT_TRUE(d.Settle());
            const std::optional<RunTicket> dealt = d.client().DealRunTicket();
            ASSERT_TRUE(dealt);
            ticket = *dealt;
        }
        const std::string replay = Replay(ticket.seed, 600);
        ASSERT_TRUE(d.Submit({std::string("run-") + c.name, kBoard, replay, ticket,
                              test::DecodedReplay(replay).seconds}));
        if (c.fromServer) now = ticket.expiresAt;
        ASSERT_TRUE(d.Until([&] { return d.client().waitingRuns().empty() && !d.client().busy(); },
                            OnlineGameServices::kMostRetryPause));
        EXPECT_EQ(d.client().deliveredRuns().size(), 1u);
        EXPECT_TRUE(d.client().refusedRuns().empty());
        scores.push_back(ScoreOf(replay));
    }
    std::sort(scores.rbegin(), scores.rend());
    nlohmann::json board;
    for (int k = 0; k < 500 && board["entries"].size() < 2; ++k) {
        board = server.Get("/v1/boards/rollway_high_score").Json();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(board["entries"].size(), 2u) << board.dump();
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(board["entries"][k]["offline"], true);
        EXPECT_EQ(board["entries"][k]["score"], scores[k]);
    }
}

// ---- The headless game -------------------------------------------------------------------------

struct Process {
    int code = -1;
    std::string out, err;
};

Process RunRollway(const std::vector<std::string>& args, const std::string& script = "") {
    test::TempFolder io("rollway-run");
    const fs::path in = io.path() / "in", out = io.path() / "out", err = io.path() / "err";
    test::WriteBytes(in, script);
    std::string command = ROLLWAY_BINARY;
    for (const std::string& a : args) command += " '" + a + "'";
    command += " <'" + in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    Process p;
    const int status = std::system(command.c_str());
    p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    p.out = test::ReadBytes(out);
    p.err = test::ReadBytes(err);
    return p;
}

// The game's own run, end to end: played by the autopilot with the online provider, kept as the
// game closes, sent by the next launch, played again by the server, and on the world board with
// the score the game saw, its replay to watch.
TEST(OnlineGame, TheHeadlessGamesRunReachesTheWorldBoardWithItsOwnScore) {
    ServerProcess server;
    test::TempFolder data("rollway-online-game");
    const std::vector<std::string> online = {
        "--services", "online", "--server", Url(server.port()), "--data-dir", data.path().string()};
    std::vector<std::string> play = {"--headless", "--autopilot", "--seed",      "5",
                                     "--frames",   "1500",        "--log-level", "info"};
    play.insert(play.end(), online.begin(), online.end());
    const Process run = RunRollway(play);
    ASSERT_EQ(run.code, 0) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("Log in başarılı"), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("signed in to " + Url(server.port())), std::string::npos);
    long score = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "autopilot: score %ld", &score), 1) << run.out;
    ASSERT_GT(score, 0);
    // Kept as the game closed: the loop's end ends the run's journal.
    EXPECT_NE(run.err.find("kept for \"rollway_high_score\""), std::string::npos);

    // The next launch signs in and sends the run that waited.
    std::vector<std::string> look = {"--headless", "--script", "-"};
    look.insert(look.end(), online.begin(), online.end());
    const Process sent = RunRollway(look, "load 1\nsettle\nframes 2\nsettle\n");
    ASSERT_EQ(sent.code, 0) << sent.err.substr(0, 2000);

    Device cy(Url(server.port()), "cy");
    ASSERT_TRUE(cy.SignIn());
    const LeaderboardRows rows = cy.BoardOnceRanked(1);
    ASSERT_EQ(rows.runs.size(), 1u);
    EXPECT_EQ(rows.runs[0].score, score) << "the server's own replay of the run scores as the game";

    const Process shown = RunRollway(look,
                                     "pref set IsGameNew int 1\nload 1\nsettle\n"
                                     "click LeaderboardButton\nframes 1\nsettle\nframes 1\ndump\n"
                                     "call LeaderboardScreen.ShowTab 2\ndump\n");
    ASSERT_EQ(shown.code, 0) << shown.err.substr(0, 2000);
    const std::size_t screen = shown.out.find("\"LeaderboardScreen\":{");
    ASSERT_NE(screen, std::string::npos) << shown.out.substr(0, 400);
    const std::string first = shown.out.substr(screen, 700);
    EXPECT_NE(first.find("\"shown\":true,\"signedIn\":true"), std::string::npos) << first;
    EXPECT_NE(first.find("\"best\":" + std::to_string(score)), std::string::npos) << first;
    EXPECT_NE(first.find("\"online\":true,\"tab\":0,\"rank\":1"), std::string::npos) << first;
    EXPECT_NE(
        first.find("\"score\":\"" + std::to_string(score) + "\",\"date\":\"\",\"watch\":true"),
        std::string::npos)
        << first;
    const std::size_t second = shown.out.find("\"LeaderboardScreen\":{", screen + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(shown.out.substr(second, 300).find("\"tab\":2"), std::string::npos);
    // The snapshot names the secret's key and never shows its value.
    EXPECT_NE(shown.out.find("\"OnlineSecret\":\"(hidden)\""), std::string::npos);
    EXPECT_EQ(shown.out.find("\"OnlineOutbox\""), std::string::npos) << "nothing waits";
}

// Runs of the game waiting to go are sent by launches of it until the server has `runs` of them,
// all played again; the runs' rows then.
std::vector<std::vector<std::string>> SentAndSettled(const fs::path& database,
                                                     const std::vector<std::string>& online,
                                                     std::size_t runs) {
    std::vector<std::string> look = {"--headless", "--script", "-"};
    look.insert(look.end(), online.begin(), online.end());
    // A run played faster than the clock waits its game time after its ticket before it goes.
    for (int k = 0; k < 60 && RunsStored(database) < static_cast<std::int64_t>(runs); ++k) {
        EXPECT_EQ(RunRollway(look, "settle\n").code, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const char* query = "SELECT status, offline, ticket_id, score FROM runs ORDER BY id";
    auto rows = Rows(database, query);
    for (int k = 0; k < 500; ++k) {
        rows = Rows(database, query);
        if (rows.size() >= runs &&
            std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r[0] == "0"; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return rows;
}

// Three runs in a row, each started another way, each dealt a ticket of its own: PLAY on a menu
// built before the first ticket came (the scene is built anew on it), PLAY AGAIN, and PLAY on
// the menu a ticket was dealt to. The server plays each again and ranks it as not offline.
TEST(OnlineGame, EachRunOfTheGameIsPlayedOnATicketOfItsOwnAndRanksAsOnline) {
    ServerProcess server;
    test::TempFolder data("rollway-online-tickets");
    const std::vector<std::string> online = {
        "--services", "online", "--server", Url(server.port()), "--data-dir", data.path().string()};
    std::vector<std::string> play = {"--headless", "--script", "-", "--log-level", "info"};
    play.insert(play.end(), online.begin(), online.end());
    const Process run = RunRollway(play,
                                   "pref set IsGameNew int 1\nload 1\nsettle\n"
                                   "click StartButton\nframes 200\ncall Top.Dead\nframes 90\n"
                                   "settle\nclick RestartButton\nframes 200\ncall Top.Dead\n"
                                   "frames 90\nsettle\nload 1\nsettle\nclick StartButton\n"
                                   "frames 200\ncall Top.Dead\nframes 20\n");
    ASSERT_EQ(run.code, 0) << run.err.substr(0, 2000);

    const auto rows = SentAndSettled(server.database(), online, 3);
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> tickets;
    std::int64_t best = 0;
    for (const auto& r : rows) {
        EXPECT_EQ(r[0], "1") << "verified";
        EXPECT_EQ(r[1], "0") << "not offline";
        EXPECT_FALSE(r[2].empty());
        tickets.insert(r[2]);
        best = std::max<std::int64_t>(best, std::stoll(r[3]));
    }
    EXPECT_EQ(tickets.size(), 3u) << "a ticket is used once";
    EXPECT_EQ(Rows(server.database(), "SELECT COUNT(*) FROM tickets WHERE used = 1")[0][0], "3");
    const nlohmann::json board = server.Get("/v1/boards/rollway_high_score").Json();
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["offline"], false);
    EXPECT_EQ(board["entries"][0]["score"], best) << "the score the server computed";
}

// No server to deal a ticket: the run starts at once on a seed of its own, waits, and ranks,
// marked offline, once the server is back.
TEST(OnlineGame, WithNoServerToDealATicketTheRunIsPlayedOfflineAndStillRanks) {
    ServerProcess first;
    const int port = first.port();
    first.Stop();
    test::TempFolder data("rollway-online-unticketed");
    const std::vector<std::string> online = {"--services", "online",     "--server",
                                             Url(port),    "--data-dir", data.path().string()};
    std::vector<std::string> play = {"--headless", "--script", "-", "--log-level", "info"};
    play.insert(play.end(), online.begin(), online.end());
    const Process run = RunRollway(play,
                                   "pref set IsGameNew int 1\nload 1\nsettle\n"
                                   "click StartButton\nframes 200\ncall Top.Dead\nframes 20\n");
    ASSERT_EQ(run.code, 0) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("kept for \"rollway_high_score\""), std::string::npos);

    ServerProcess back({"server.port=" + std::to_string(port),
                        "server.dataDir=" + (first.folder() / "data").string()});
    const auto rows = SentAndSettled(first.database(), online, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1") << "verified";
    EXPECT_EQ(rows[0][1], "1") << "offline";
    EXPECT_EQ(rows[0][2], "");
    const nlohmann::json board = back.Get("/v1/boards/rollway_high_score").Json();
    ASSERT_EQ(board["entries"].size(), 1u) << board.dump();
    EXPECT_EQ(board["entries"][0]["offline"], true);
}

// Replays are public (anyone may download a ranked run's): the device's account and the runs
// waiting never go into one.
TEST(OnlineGame, AReplayRecordsNoneOfTheOnlineKeys) {
    MemoryStore store;
    store.SetString(prefkeys::kOnlineDeviceId, "rw-0123456789abcdef");
    store.SetString(prefkeys::kOnlineSecret, "0123456789abcdef-_XY");
    store.SetString(prefkeys::kOnlineOutbox, "[]");
    store.SetInt(prefkeys::kCoin, 5);
    const std::vector<StoredEntry> recorded = replay::RecordedValues(store);
    EXPECT_EQ(recorded.size(), 1u);
    for (const StoredEntry& e : recorded) EXPECT_EQ(e.key.rfind("Online", 0), std::string::npos);
}

// Watching a replay (WATCH starts rollway --replay) plays the replay's own saved values, which
// replace the whole store: that is never the player's saved state.
TEST(OnlineWatch, WatchingAReplayLeavesThePlayersSavedStateAlone) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--replay", "run.rwreplay"}, o, error)) << error;
    EXPECT_TRUE(o.noSave);
    Options withData;
    EXPECT_FALSE(
        ParseCommandLine({"--replay", "run.rwreplay", "--data-dir", "d"}, withData, error));
    EXPECT_NE(error.find("--replay"), std::string::npos) << error;
}

// ---- Reading what comes from outside ---------------------------------------------------------

TEST(OnlineText, JsonIsReadWhenWellFormedAndRefusedWithWhyWhenNot) {
    const struct {
        const char* text;
        const char* fault;  // empty: it parses
    } cases[] = {
        {R"({"a":[1,2.5,-3e2],"b":{"c":"x\u00e9\ud83d\ude00"},"d":true,"e":null})", ""},
        {"  [ ]  ", ""},
        {"{\"a\":1,}", "a member without a name"},
        {"[1 2]", "an array not closed"},
        {"{\"a\" 1}", "without ':'"},
        {"\"open", "a string not closed"},
        {"\"tab\tin\"", "a control byte"},
        {"01x", "text after the value"},
        {"tru", "an unknown word"},
        {"1e999", "too large"},
        {"[1.]", "after '.'"},
        {"{} {}", "text after the value"},
        {"", "ends before a value"},
        {"\"\\q\"", "an unknown escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const auto v = JsonValue::Parse(c.text, why);
        if (*c.fault == 0) {
            EXPECT_TRUE(v) << why;
        } else {
            EXPECT_FALSE(v);
            EXPECT_NE(why.find(c.fault), std::string::npos) << why;
        }
    }
    std::string why;
    std::string deep(JsonValue::kMaxDepth + 2, '[');
    EXPECT_FALSE(JsonValue::Parse(deep, why));
    EXPECT_NE(why.find("nested too deeply"), std::string::npos);

    const auto v = JsonValue::Parse(
        std::string(
            R"({"n":42,"big":"9007199254740993","f":1.5,"s":"\u00e9\ud83d\ude00","bad":")") +
            "\xff\"}",
        why);
    ASSERT_TRUE(v) << why;
    EXPECT_EQ((*v)["n"].Integer(), 42);
    EXPECT_EQ((*v)["big"].Integer(), std::int64_t{9007199254740993}) << "ids travel as text";
    EXPECT_EQ((*v)["f"].Integer(), std::nullopt);
    EXPECT_EQ((*v)["s"].String(), "é😀");
    EXPECT_EQ((*v)["bad"].String(), "\xEF\xBF\xBD") << "malformed UTF-8 becomes U+FFFD";
    EXPECT_EQ((*v)["missing"]["deeper"].String("none"), "none");
    EXPECT_EQ((*v)["n"].String("none"), "none") << "another kind reads as the fallback";
}

TEST(OnlineText, TheServersAddressAndTheProviderAreCheckedFromTheConfiguration) {
    const struct {
        const char* text;
        const char* url;  // empty: refused
    } urls[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"https://scores.example/api/", "https://scores.example/api"},
        {"ftp://host", ""},
        {"http://", ""},
        {"http:///path", ""},
        {"http://host name", ""},
        {"127.0.0.1:8080", ""},
    };
    for (const auto& c : urls) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(ServerUrl(c.text, why), c.url);
        EXPECT_EQ(why.empty(), *c.url != 0) << why;
    }
    Config config;
    SetDefaultConfiguration(config);
    EXPECT_EQ(ResolveProvider(config.Get(config_keys::kServicesProvider), config), "local");
    config.Set(config_keys::kServicesUrl, "http://127.0.0.1:1");
    EXPECT_EQ(ResolveProvider(config.Get(config_keys::kServicesProvider), config), "online");
    EXPECT_EQ(ResolveProvider("local", config), "local") << "a named provider is kept";

    std::string error;
    config.Set(config_keys::kServicesUrl, "");
    EXPECT_EQ(MakeGameServicesClient("online", config, "", error), nullptr);
    EXPECT_NE(error.find("services.url"), std::string::npos) << error;
}

TEST(OnlineText, TheKeptAccountIsUsedOnlyWhenBothHalvesHaveTheirShape) {
    const struct {
        std::optional<std::string> id, secret;
        bool usable;
    } cases[] = {
        {"rw-0123456789abcdef", "0123456789abcdef-_XY", true},
        {std::nullopt, std::nullopt, false},
        {"rw-0123456789abcdef", std::nullopt, false},
        {"short", "0123456789abcdef-_XY", false},
        {"rw-0123456789abcdef", "has a space in it ok", false},
        {"rw-01234567/abcdef", "0123456789abcdef-_XY", false},
    };
    for (const auto& c : cases) {
        MemoryStore store;
        if (c.id) store.SetString(prefkeys::kOnlineDeviceId, *c.id);
        if (c.secret) store.SetString(prefkeys::kOnlineSecret, *c.secret);
        log::Capture logs{log::Level::Error};
        EXPECT_EQ(prefreads::OnlineDevice(store).has_value(), c.usable);
        // A bad secret is reported by its key, never by its value.
        for (const auto& line : logs.lines()) {
            if (c.secret) {
                EXPECT_EQ(line.text.find(*c.secret), std::string::npos) << line.text;
            }
        }
    }
}

}  // namespace
}  // namespace rw
