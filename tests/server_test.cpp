// The leaderboard server as a real process on loopback: accounts, boards, runs and their
// verification, and what it does with bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "server/Crypto.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerCalls.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

using nlohmann::json;

// Drives the server over HTTP and checks three things: the replies, the rows left in its database
// and, in the last test, its exit status. Each test starts its own ServerProcess, so accounts,
// boards and tickets do not carry over from one test to the next. The usual path is SignIn for a
// token, a recorded replay sent offline or with a ticket, Settled for the verdict, then reads of
// the board. A submit is answered before the run is verified, so the board must be read after
// Settled. Seeds matter too: an account may send an offline run of a given seed once, so a
// player's second run here uses another seed.
constexpr const char* kBoard = "rollway_high_score";
const std::string kBoardPath = std::string("/v1/boards/") + kBoard;

// An empty answer becomes -1, so a query that gave nothing cannot pass for an empty table in the
// checks against 0. The table name is pasted into the SQL as it stands, so pass literals only.
std::int64_t Count(const ServerProcess& s, const char* table) {
    const std::string n = s.QueryOne(std::string("SELECT count(*) FROM ") + table);
    return n.empty() ? -1 : std::stoll(n);
}

// One device signs in three times: the first call creates the account (201), the second finds it
// (200), and the third, with a wrong secret, is refused (403).
TEST(ServerAccounts, FirstSignInMakesTheAccountLaterOnesCheckTheSecret) {
    ServerProcess s;
    const HttpReply first = s.Post(
        "/v1/signin",
        {{"device_id", "device-aaaa"}, {"secret", "secret-of-device-aaaa"}, {"name", "Ada"}});
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_TRUE(first.Json()["created"].get<bool>());
    // The next sign-in in a later second, so its session expires later than the first one's.
    const std::time_t signedIn = std::time(nullptr);
    // Leaves the loop two clock seconds on: with signedIn at 100 it ends when the clock reads 102.
    // Waiting only for 101 could mean a few milliseconds, if the first sign-in fell at the end of
    // a second.
    while (std::time(nullptr) <= signedIn + 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const HttpReply again =
        s.Post("/v1/signin", {{"device_id", "device-aaaa"}, {"secret", "secret-of-device-aaaa"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.Json()["account_id"], first.Json()["account_id"]);
    // The second sign-in sent no name, so this also shows that leaving it out keeps the stored
    // one.
    EXPECT_EQ(again.Json()["name"], "Ada");
    EXPECT_NE(again.Json()["session"], first.Json()["session"]);
    // Both sessions are good: signing in on one device does not sign out another of its sessions.
    for (const HttpReply* r : {&first, &again})
        EXPECT_EQ(s.Get("/v1/me", r->Json()["session"]).status, 200) << r->body;
    const HttpReply wrong =
        s.Post("/v1/signin", {{"device_id", "device-aaaa"}, {"secret", "not-the-device-secret"}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.Json()["error"]["code"], "forbidden");
    // Still one row after three sign-ins: the refused one did not create a second account for the
    // same device.
    EXPECT_EQ(Count(s, "accounts"), 1);
    // The store keeps a slow hash of the secret, never the secret.
    const std::string hash = s.QueryOne("SELECT secret_hash FROM accounts");
    EXPECT_TRUE(hash.starts_with("$argon2id$")) << hash;
    EXPECT_EQ(hash.find("secret-of-device-aaaa"), std::string::npos);
}

TEST(ServerAccounts, NamesAreCheckedAndTheAccountGoesWithItsRuns) {
    ServerProcess s;
    const Player p = SignIn(s, "device-bbbb", "Bea");
    struct Case {
        json body;
        int status;
    };
    // The cases run in order against one account, so each starts from the name the earlier ones
    // left. They cover empty, too long, control character, blank, wrong type and wrong key, with a
    // good name at each end; the last shows that text outside ASCII is accepted.
    const Case cases[] = {
        {{{"name", "Beatrix"}}, 200},
        {{{"name", ""}}, 400},
        {{{"name", std::string(33, 'x')}}, 400},
        {{{"name", std::string(100000, 'x')}}, 400},
        {{{"name", "tab\there"}}, 400},
        {{{"name", "   "}}, 400},
        {{{"name", 42}}, 400},
        {{{"nom", "Bea"}}, 400},
        {{{"name", "Zoë 🎲"}}, 200},
    };
    // Follows the last accepted name. It becomes "Beatrix" after the first case, stays so through
    // the seven refused ones, and changes again at the last, so a refusal that still wrote
    // something would show at once.
    std::string expected = "Bea";
    for (const Case& c : cases) {
        const HttpReply r = s.Call({"PUT", "/v1/me/name", c.body.dump(), p.token});
        // The body is cut to 80 characters because one case carries a name of 100000.
        EXPECT_EQ(r.status, c.status) << c.body.dump().substr(0, 80) << " " << r.body;
        if (c.status == 200) expected = c.body["name"];
        EXPECT_EQ(s.Get("/v1/me", p.token).Json()["name"], expected);
    }

    // 600 frames are ten seconds of play at 60 frames a second. The account needs a ranked run
    // before it is deleted, or the empty tables below would prove nothing about runs, replays and
    // entries.
    const HttpReply run = SubmitOffline(s, p, RecordedReplay(5, 600));
    ASSERT_EQ(run.status, 202) << run.body;
    EXPECT_EQ(Settled(s, p, run.Json()["run_id"])["status"], "verified");
    ASSERT_EQ(s.Get(kBoardPath).Json()["players"], 1);

    // The token is tried again after the delete: its session went with the account, so the answer
    // is 401 rather than an empty profile.
    EXPECT_EQ(s.Call({"DELETE", "/v1/me", "", p.token}).status, 204);
    EXPECT_EQ(s.Get("/v1/me", p.token).status, 401);
    EXPECT_EQ(s.Get(kBoardPath).Json()["players"], 0);
    for (const char* table : {"accounts", "sessions", "runs", "replays", "entries"})
        EXPECT_EQ(Count(s, table), 0) << table;
    // The device can start over: a new account.
    EXPECT_EQ(
        s.Post("/v1/signin", {{"device_id", "device-bbbb"}, {"secret", "secret-of-device-bbbb"}})
            .status,
        201);
}

// Builds a board of known order from run lengths, then reads it three ways: page by page, in one
// large page, and as the neighbourhood around a player. A better run at the end checks that ranks
// move.
TEST(ServerBoards, OneBestPerPlayerTiesToTheFirstPagesAndAroundMe) {
    ServerProcess s;
    // Fourteen players, each an autopilot run on one track cut at its own length (the score is
    // the time survived). Players 3 and 4 send the same run: a tie, 3 first. Player 0 later sends
    // a lower run, which must not replace its best.
    const int seconds[] = {40, 12, 50, 30, 30, 8, 60, 22, 18, 44, 35, 9, 27, 15};
    std::vector<Player> players;
    std::vector<std::int64_t> scores;
    // Each run is settled before the next player sends one, so arrival order is player order. The
    // tie between 3 and 4 depends on that.
    for (int i = 0; i < 14; ++i) {
        players.push_back(SignIn(s, "player-" + std::to_string(100 + i), "P" + std::to_string(i)));
        // Lengths are turned into frames at 60 a second: player 0's 40 seconds are 2400 frames.
        // All use seed 7, which is allowed because the once-per-seed rule is kept for each
        // account.
        const HttpReply r = SubmitOffline(s, players.back(), RecordedReplay(7, seconds[i] * 60));
        ASSERT_EQ(r.status, 202) << r.body;
        const json run = Settled(s, players.back(), r.Json()["run_id"]);
        ASSERT_EQ(run["status"], "verified") << run.dump();
        scores.push_back(run["score"]);
    }
    EXPECT_EQ(scores[3], scores[4]);
    // Ten seconds against player 0's forty. It needs a seed other than 7, or it would be refused
    // as a second run of the same seed and never reach the board.
    const HttpReply lower = SubmitOffline(s, players[0], RecordedReplay(8, 600));
    const json lowerRun = Settled(s, players[0], lower.Json()["run_id"]);
    ASSERT_EQ(lowerRun["status"], "verified");
    // Guards the later check: if this run were not lower, finding the old score on the board would
    // say nothing.
    ASSERT_LT(lowerRun["score"], scores[0]);

    // The expected order: by score, highest first; a tie in arrival order.
    std::vector<int> order(14);
    for (int i = 0; i < 14; ++i) order[i] = i;
    // The sort must be stable: players 3 and 4 compare equal, and only a stable sort promises to
    // leave 3 before 4, which is the order the server has to give.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return scores[a] > scores[b]; });
    // Checks the recordings themselves: the 60-second run must score highest, or the ranks written
    // out by hand below would not fit.
    ASSERT_EQ(order[0], 6);

    // The runs were all sent just now, so the board of all time and the board of this week must
    // hold the same fourteen in the same order.
    for (const char* period : {"all", "week"}) {
        std::vector<std::int64_t> seen;
        std::string cursor;
        // Fourteen entries at five a page come as 5, 5 and 4, and the third page has no next
        // cursor. The bound of four stops the loop if the server kept handing out cursors.
        for (int page = 0; page < 4; ++page) {
            std::string target = kBoardPath + "?period=" + period + "&limit=5";
            if (!cursor.empty()) target += "&cursor=" + cursor;
            const json j = s.Get(target).Json();
            EXPECT_EQ(j["players"], 14);
            for (const json& e : j["entries"]) {
                // Ranks count on across pages: the first entry of the second page must be 6, not
                // 1.
                EXPECT_EQ(e["rank"], static_cast<std::int64_t>(seen.size()) + 1);
                seen.push_back(e["account_id"]);
            }
            if (j["next_cursor"].is_null()) break;
            cursor = j["next_cursor"];
        }
        ASSERT_EQ(seen.size(), 14u) << period;
        for (int r = 0; r < 14; ++r) EXPECT_EQ(seen[r], players[order[r]].id) << period << r;
    }
    // Every run belongs to the present, so the board of the week before is empty. That is a normal
    // answer with zero players, not an error.
    EXPECT_EQ(s.Get(kBoardPath + "?period=last-week").Json()["players"], 0);
    // With room for 100, one page holds the whole board, so player 0's entry is in it and can be
    // compared with its first, higher score.
    const json best = s.Get(kBoardPath + "?limit=100").Json()["entries"];
    for (const json& e : best) {
        if (e["account_id"] == players[0].id) {
            EXPECT_EQ(e["score"], scores[0]);
        }
    }

    // Player 13 (15 s) ranks 11th of 14: five above, three below.
    const json me = s.Get(kBoardPath + "/me", players[13].token).Json();
    EXPECT_EQ(me["rank"], 11);
    EXPECT_EQ(me["players"], 14);
    // Three of the fourteen rank below player 13: 3 / 14 is 21.43 percent, given to one decimal as
    // 21.4.
    EXPECT_DOUBLE_EQ(me["percentile"].get<double>(), 21.4);
    ASSERT_EQ(me["around"].size(), 9u);
    for (std::size_t k = 0; k < 9; ++k) {
        // The window runs from rank 6 to rank 14. At k = 0 the rank is 6 and the player is
        // order[5], which is player 3; at k = 5 it is player 13 itself.
        EXPECT_EQ(me["around"][k]["rank"], static_cast<std::int64_t>(k) + 6);
        EXPECT_EQ(me["around"][k]["account_id"], players[order[k + 5]].id);
    }
    const json top = s.Get(kBoardPath + "/me", players[6].token).Json();
    EXPECT_EQ(top["rank"], 1);
    // Nobody stands above the leader, so the window is the leader and five below. It is cut at the
    // top, not filled up from further down.
    EXPECT_EQ(top["around"].size(), 6u);

    // Player 13 betters its run to 45 s: third, behind 60 and 50, in both views; the players
    // it passed move down one.
    const HttpReply better = SubmitOffline(s, players[13], RecordedReplay(9, 45 * 60));
    ASSERT_EQ(Settled(s, players[13], better.Json()["run_id"])["status"], "verified");
    for (const char* period : {"all", "week"}) {
        EXPECT_EQ(s.Get(kBoardPath + "/me?period=" + period, players[13].token).Json()["rank"], 3);
        EXPECT_EQ(s.Get(kBoardPath + "/me?period=" + period, players[9].token).Json()["rank"], 4);
        EXPECT_EQ(s.Get(kBoardPath + "/me?period=" + period, players[2].token).Json()["rank"], 2);
    }
}

// A ticket's run, recorded on its seed; short, so it may be sent at once.
constexpr int kShortRunFrames = 30;

// Goes through two lines of defence. Some submits are refused at once with 422 and leave no run;
// others are accepted with 202 and rejected only when the verifiers play them. Honest runs go in
// between, to show that the refusals do not spoil a ticket or an account.
TEST(ServerRuns, ForgedRunsAreRejectedWithTheirReasonAndNeverRank) {
    ServerProcess s;
    const Player p = SignIn(s, "device-cccc");
    const Player other = SignIn(s, "device-dddd");
    auto ticket = [&](const Player& who) {
        return s.Post("/v1/tickets", json::object(), who.token).Json();
    };
    auto submit = [&](const Player& who, const json& t, const std::string& replay) {
        return s.Post(
            "/v1/runs",
            {{"board", kBoard}, {"ticket", t["ticket"]}, {"replay", server::ToBase64(replay)}},
            who.token);
    };
    // The seed travels as a JSON string, so it is parsed here as an unsigned 64-bit number; text
    // that does not start with a number makes stoull throw and fails the test.
    auto seedOf = [](const json& t) { return std::stoull(t["seed"].get<std::string>()); };

    // Refused at once, with the reason.
    const json t1 = ticket(p), t2 = ticket(p);
    json forgedTicket = t2;
    std::string text = t2["ticket"];
    // Changes exactly one character, and always to a different one: an 'A' becomes 'B', anything
    // else becomes 'A'.
    text[5] = text[5] == 'A' ? 'B' : 'A';
    forgedTicket["ticket"] = text;
    // The ticket's seed in the stream, but the generator set part-way through its sequence: a
    // track chosen rather than dealt.
    const std::string midSequence =
        EditedReplay(RecordedReplay(seedOf(t2), kShortRunFrames),
                     [](replay::Journal& j) { j.sceneRandom.state ^= 0x5555; });
    struct Refusal {
        const char* what;
        HttpReply reply;
        const char* reason;
    };
    // The requests are sent while this array is filled, top to bottom, before any reply is
    // checked. The third case sends 3600 frames, a minute of play, moments after its ticket was
    // issued. The replay under the altered ticket is otherwise good, so the ticket alone causes
    // that refusal.
    const Refusal refusals[] = {
        {"another seed", submit(p, t1, RecordedReplay(seedOf(t1) + 1, kShortRunFrames)),
         "ticket's seed"},
        {"dealt mid-sequence", submit(p, t2, midSequence), "ticket's seed"},
        {"sooner than its game time", submit(p, t1, RecordedReplay(seedOf(t1), 3600)), "sooner"},
        {"a forged ticket", submit(p, forgedTicket, RecordedReplay(seedOf(t2), kShortRunFrames)),
         "not one of this server's"},
        {"another account's ticket", submit(other, t2, RecordedReplay(seedOf(t2), kShortRunFrames)),
         "another account"},
        {"not a replay", submit(p, t2, "GIF89a"), "unusable"},
        {"a damaged replay",
         submit(p, t2, RecordedReplay(seedOf(t2), kShortRunFrames).substr(0, 40)), "unusable"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(r.reply.status, 422) << r.what << " " << r.reply.body;
        EXPECT_EQ(r.reply.Json()["error"]["code"], "refused") << r.what;
        EXPECT_NE(r.reply.Json()["error"]["message"].get<std::string>().find(r.reason),
                  std::string::npos)
            << r.what << ": " << r.reply.body;
    }
    // Refused submits leave no row. Ticket t1, refused twice above, is accepted just below, so a
    // refusal does not use a ticket up either.
    EXPECT_EQ(Count(s, "runs"), 0);

    // The honest run, then its ticket used again, then the same run sent again (a retry): the
    // first answer, not a second run.
    const std::string honestReplay = RecordedReplay(seedOf(t1), kShortRunFrames);
    const HttpReply honest = submit(p, t1, honestReplay);
    ASSERT_EQ(honest.status, 202) << honest.body;
    EXPECT_EQ(honest.Json()["message"], "accepted for verification");
    // One frame longer, so the file differs from the honest one. The server must tell this second
    // use of a ticket (422) from the same bytes sent again (200 with the first run's id).
    const HttpReply reused = submit(p, t1, RecordedReplay(seedOf(t1), kShortRunFrames + 1));
    EXPECT_EQ(reused.status, 422);
    EXPECT_NE(reused.body.find("already been used"), std::string::npos) << reused.body;
    const HttpReply retry = submit(p, t1, honestReplay);
    EXPECT_EQ(retry.status, 200) << retry.body;
    EXPECT_EQ(retry.Json()["run_id"], honest.Json()["run_id"]);

    // Well-formed files of false runs: accepted, then rejected by the verifiers.
    const std::string run20 = RecordedReplay(20, 600), run21 = RecordedReplay(21, 600);
    // Only the claimed score changes; the inputs still play out as recorded, so the verifiers
    // reach a score other than the one claimed.
    const HttpReply scoreEdited =
        SubmitOffline(s, p, EditedReplay(run20, [](replay::Journal& j) { j.score += 5000; }));
    // The score stays as recorded but steps 100 to 199 get a different steering value, so playing
    // the run again departs from the recording. The at() call throws if the recording is ever made
    // shorter than 200 steps.
    const HttpReply inputsEdited = SubmitOffline(s, p, EditedReplay(run21, [](replay::Journal& j) {
                                                     for (std::size_t k = 100; k < 200; ++k)
                                                         j.steps.at(k).slider =
                                                             replay::kSteeringUnits;
                                                 }));
    ASSERT_EQ(scoreEdited.status, 202) << scoreEdited.body;
    ASSERT_EQ(inputsEdited.status, 202) << inputsEdited.body;
    const json a = Settled(s, p, scoreEdited.Json()["run_id"]);
    EXPECT_EQ(a["status"], "rejected");
    EXPECT_NE(a["reason"].get<std::string>().find("claims score"), std::string::npos) << a.dump();
    const json b = Settled(s, p, inputsEdited.Json()["run_id"]);
    EXPECT_EQ(b["status"], "rejected");
    EXPECT_NE(b["reason"].get<std::string>().find("differs"), std::string::npos) << b.dump();
    // The honest run was sent by the same player as the false ones, and their rejection does not
    // touch it.
    EXPECT_EQ(Settled(s, p, honest.Json()["run_id"])["status"], "verified");
    // A whole run played on a track of the player's choosing, its file saying it was set up from
    // the ticket's seed: the scene's set-up matches, where the run began does not.
    const json t3 = ticket(p);
    const std::uint64_t fresh = seedOf(t3);
    // The run is recorded on fresh + 7 and then given the generator state that belongs to fresh.
    // Unlike the mid-sequence file above, it agrees with its ticket, so it passes the check at the
    // door (202) and falls only when it is played.
    const HttpReply chosenTrack = submit(
        p, t3, EditedReplay(RecordedReplay(fresh + 7, kShortRunFrames), [&](replay::Journal& j) {
            j.sceneRandom = Random(fresh).state();
        }));
    ASSERT_EQ(chosenTrack.status, 202) << chosenTrack.body;
    const json chosen = Settled(s, p, chosenTrack.Json()["run_id"]);
    EXPECT_EQ(chosen["status"], "rejected") << chosen.dump();
    // A rejected run's replay is nobody's to download; a ranked one's is everybody's.
    EXPECT_EQ(s.Get("/v1/runs/" + std::to_string(a["run_id"].get<int>()) + "/replay").status, 404);
    // Fetched without a token. The bytes must equal what was sent, so the server may not encode
    // the replay anew.
    const HttpReply download =
        s.Get("/v1/runs/" + std::to_string(honest.Json()["run_id"].get<int>()) + "/replay");
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, honestReplay);

    // Offline runs: their own seed, once.
    const HttpReply offline = SubmitOffline(s, p, RecordedReplay(77, 540));
    ASSERT_EQ(offline.status, 202);
    const json offlineRun = Settled(s, p, offline.Json()["run_id"]);
    EXPECT_EQ(offlineRun["status"], "verified");
    // A longer run of the same seed is a different file, so it cannot be taken for a retry; the
    // seed alone gets it refused.
    const HttpReply sameSeed = SubmitOffline(s, p, RecordedReplay(77, 600));
    EXPECT_EQ(sameSeed.status, 422);
    EXPECT_NE(sameSeed.body.find("already sent a run of that seed"), std::string::npos);

    // One player, though two signed in: only p has verified runs. Its entry is the offline run of
    // 540 frames, which beats the honest one of 30.
    const json board = s.Get(kBoardPath).Json();
    ASSERT_EQ(board["players"], 1);
    EXPECT_EQ(board["entries"][0]["score"], offlineRun["score"]);
    EXPECT_EQ(board["entries"][0]["offline"], true);
}

TEST(ServerEndToEnd, ARecordedRunRanksOnBothBoardsWithTheServersScore) {
    ServerProcess s;
    const Player p = SignIn(s, "device-e2e-1", "Runner");
    const json t = s.Post("/v1/tickets", json::object(), p.token).Json();
    const std::uint64_t seed = std::stoull(t["seed"].get<std::string>());
    // Five seconds of play: the start-up, then two seconds of score.
    const std::string replay = RecordedReplay(seed, 300);
    // The decoded file gives the score, coins and length expected below. The length sets the wait:
    // for five seconds, the loop ends once the clock is five whole seconds past issued_at.
    const replay::Journal journal = DecodedReplay(replay);
    ASSERT_GT(journal.score, 0);
    // A run cannot arrive sooner after its ticket than it lasts: wait out its game time.
    while (std::time(nullptr) - t["issued_at"].get<std::int64_t>() + 1 < journal.seconds + 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const HttpReply r =
        s.Post("/v1/runs",
               {{"board", kBoard}, {"ticket", t["ticket"]}, {"replay", server::ToBase64(replay)}},
               p.token);
    ASSERT_EQ(r.status, 202) << r.body;
    const json run = Settled(s, p, r.Json()["run_id"]);
    ASSERT_EQ(run["status"], "verified") << run.dump();
    EXPECT_EQ(run["score"], journal.score);
    EXPECT_EQ(run["coins"], journal.coins);
    for (const char* period : {"all", "week"}) {
        const json board = s.Get(kBoardPath + "?period=" + period).Json();
        ASSERT_EQ(board["entries"].size(), 1u) << period;
        EXPECT_EQ(board["entries"][0]["score"], journal.score) << period;
        EXPECT_EQ(board["entries"][0]["name"], "Runner");
        EXPECT_EQ(board["entries"][0]["offline"], false);
        // The entry carries the path of its own replay, so a client can go from the board straight
        // to the file.
        EXPECT_EQ(s.Get(board["entries"][0]["replay"]).body, replay);
        EXPECT_EQ(s.Get(kBoardPath + "/me?period=" + period, p.token).Json()["rank"], 1);
    }
}

// A request's status and error code, and nothing written by it.
struct BadCall {
    const char* what;
    // Filled in the order method, target, body, token, content type, headers. Those at the end may
    // be left out, and an empty token stands for a call without one.
    HttpCall call;
    int status;
    const char* code;
};

TEST(ServerInput, BadRequestsGetAClearErrorAndStoreNothing) {
    // Small limits keep the oversized cases cheap, but they also bound the others: a case meant to
    // fail for another reason must stay under 4096 bytes of body.
    ServerProcess s({"server.maxBodyBytes=4096", "server.maxReplayBytes=1024"});
    const Player p = SignIn(s, "device-eeee");
    // Counted after the sign-in, so these are the numbers that must still hold once the bad calls
    // are done.
    const std::int64_t accounts = Count(s, "accounts"), sessions = Count(s, "sessions");
    // 1500 bytes become 2000 characters of base64: below the body limit of 4096 but above the
    // replay limit of 1024, so the 413 must come from the replay check.
    const std::string bigReplay = server::ToBase64(std::string(1500, 'r'));
    const std::string signin = "/v1/signin";
    // The brackets balance, so the text is well-formed JSON and is not refused for a syntax error.
    std::string deep(20, '[');
    deep += std::string(20, ']');
    // Each case is meant to be wrong in one way. The name of 3000 characters fits the body limit,
    // so it gets 400 and not 413, and "AAAA" is valid base64, so those runs fail on their board or
    // their flags and not on the encoding.
    const BadCall cases[] = {
        {"oversized body", {"POST", signin, std::string(5000, ' ')}, 413, "too_large"},
        {"malformed JSON", {"POST", signin, "{\"device_id\": "}, 400, "bad_request"},
        {"not an object", {"POST", signin, "[1,2]"}, 400, "bad_request"},
        {"deep nesting", {"POST", signin, "{\"device_id\":" + deep + "}"}, 400, "bad_request"},
        {"wrong type",
         {"POST", signin, R"({"device_id": 7, "secret": "0123456789abcdef"})"},
         400,
         "bad_request"},
        {"unknown field",
         {"POST", signin,
          R"({"device_id": "device-ffff", "secret": "0123456789abcdef", "admin": true})"},
         400,
         "bad_request"},
        {"missing field", {"POST", signin, R"({"device_id": "device-ffff"})"}, 400, "bad_request"},
        {"short secret",
         {"POST", signin, R"({"device_id": "device-ffff", "secret": "x"})"},
         400,
         "bad_request"},
        {"device id with a quote",
         {"POST", signin,
          R"({"device_id": "dev'; DROP TABLE accounts;--", "secret": "0123456789abcdef"})"},
         400,
         "bad_request"},
        {"huge name",
         {"POST", signin,
          json{{"device_id", "device-ffff"},
               {"secret", "0123456789abcdef"},
               {"name", std::string(3000, 'n')}}
              .dump()},
         400,
         "bad_request"},
        {"text body",
         {"POST", signin, "device_id=x", "", "text/plain"},
         415,
         "unsupported_media_type"},
        {"unknown board", {"GET", "/v1/boards/no_such_board"}, 404, "not_found"},
        {"unknown board, me", {"GET", "/v1/boards/x/me", "", p.token}, 404, "not_found"},
        {"bad period", {"GET", kBoardPath + "?period=month"}, 400, "bad_request"},
        {"limit too large", {"GET", kBoardPath + "?limit=1000"}, 400, "bad_request"},
        {"limit not a number", {"GET", kBoardPath + "?limit=ten"}, 400, "bad_request"},
        {"bad cursor", {"GET", kBoardPath + "?cursor=1.2"}, 400, "bad_request"},
        {"no token", {"GET", "/v1/me"}, 401, "unauthorized"},
        {"unknown token", {"GET", "/v1/me", "", "bm90LWEtdG9rZW4"}, 401, "unauthorized"},
        {"unknown path", {"GET", "/v2/me"}, 404, "not_found"},
        {"wrong method", {"DELETE", "/v1/boards"}, 405, "method_not_allowed"},
        {"unknown run", {"GET", "/v1/runs/999"}, 404, "not_found"},
        {"run id not a number", {"GET", "/v1/runs/abc"}, 404, "not_found"},
        {"replay not base64",
         {"POST", "/v1/runs",
          R"({"board": "rollway_high_score", "offline": true, "replay": "***"})", p.token},
         400,
         "bad_request"},
        {"replay too large",
         {"POST", "/v1/runs",
          json{{"board", kBoard}, {"offline", true}, {"replay", bigReplay}}.dump(), p.token},
         413,
         "too_large"},
        {"run on an unknown board",
         {"POST", "/v1/runs", json{{"board", "x"}, {"offline", true}, {"replay", "AAAA"}}.dump(),
          p.token},
         404,
         "not_found"},
        {"neither ticket nor offline",
         {"POST", "/v1/runs", json{{"board", kBoard}, {"replay", "AAAA"}}.dump(), p.token},
         400,
         "bad_request"},
        {"offline not a bool",
         {"POST", "/v1/runs",
          json{{"board", kBoard}, {"offline", "yes"}, {"replay", "AAAA"}}.dump(), p.token},
         400,
         "bad_request"},
    };
    for (const BadCall& c : cases) {
        const HttpReply r = s.Call(c.call);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.Json()["error"]["code"], c.code) << c.what << ": " << r.body;
        EXPECT_FALSE(r.Json()["error"]["message"].get<std::string>().empty()) << c.what;
    }
    EXPECT_EQ(Count(s, "accounts"), accounts);
    EXPECT_EQ(Count(s, "sessions"), sessions);
    EXPECT_EQ(Count(s, "runs"), 0);
    // SignIn was given no name here, so the account has the default one, and none of the bad calls
    // changed it.
    EXPECT_EQ(s.Get("/v1/me", p.token).Json()["name"], "Player");
}

TEST(ServerInput, AnExpiredSessionIsRefused) {
    ServerProcess s({"server.sessionSeconds=1"});
    const Player p = SignIn(s, "device-gggg");
    // Expiry is in whole seconds: within a few the token must stop working, and say why.
    HttpReply r;
    // Polls for about ten seconds at most. If the token never stops working, the loop ends with
    // the last 200 in r and the check below fails, instead of the test hanging.
    for (int i = 0; i < 100; ++i) {
        r = s.Get("/v1/me", p.token);
        if (r.status == 401) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(r.status, 401);
    // The message must name expiry, which sets this 401 apart from the one for a token the server
    // never issued.
    EXPECT_NE(r.Json()["error"]["message"].get<std::string>().find("expired"), std::string::npos)
        << r.body;
}

TEST(ServerInput, TooManyRequestsGet429WithRetryAfterAndStoreNothing) {
    {
        // At 0.001 a second one request is earned back in 1000 seconds, so nothing refills during
        // the test. The three health calls use up the burst, and the sign-in is the fourth call.
        ServerProcess s({"server.rate.address.perSecond=0.001", "server.rate.address.burst=3"});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Get("/v1/health").status, 200);
        const HttpReply r =
            s.Post("/v1/signin", {{"device_id", "device-hhhh"}, {"secret", "0123456789abcdef"}});
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.Json()["error"]["code"], "rate_limited");
        EXPECT_GE(std::stoi(r.Header("retry-after")), 1);
        EXPECT_EQ(Count(s, "accounts"), 0);
    }
    {
        // The profile read and the first ticket use the account's burst of two. The sign-in that
        // comes before them does not count towards it, or the first ticket would already be
        // refused.
        ServerProcess s({"server.rate.account.perSecond=0.001", "server.rate.account.burst=2"});
        const Player p = SignIn(s, "device-iiii");
        EXPECT_EQ(s.Get("/v1/me", p.token).status, 200);
        EXPECT_EQ(s.Post("/v1/tickets", json::object(), p.token).status, 201);
        const HttpReply r = s.Post("/v1/tickets", json::object(), p.token);
        EXPECT_EQ(r.status, 429);
        EXPECT_GE(std::stoi(r.Header("retry-after")), 1);
        // The one ticket is from the call that succeeded; the limited call issued none.
        EXPECT_EQ(Count(s, "tickets"), 1);
        // Another account is not held back by this one.
        EXPECT_EQ(s.Get("/v1/me", SignIn(s, "device-jjjj").token).status, 200);
    }
}

TEST(ServerInput, CrossOriginCallsOnlyFromTheConfiguredOrigins) {
    // The list has a space after its comma, and the second origin must still match exactly, so the
    // space may not become part of it.
    ServerProcess s({"server.corsOrigins=https://play.example, http://localhost:8000"});
    struct Case {
        const char* method;
        const char* origin;
        int status;
        bool allowed;
    };
    // A plain GET from an origin not on the list is still answered with 200, but without the allow
    // header, and it is the browser that then keeps the reply from the page. The OPTIONS preflight
    // from such an origin is refused outright.
    const Case cases[] = {
        {"GET", "https://play.example", 200, true},
        {"GET", "http://localhost:8000", 200, true},
        {"GET", "https://evil.example", 200, false},
        {"OPTIONS", "https://play.example", 204, true},
        {"OPTIONS", "https://evil.example", 403, false},
    };
    for (const Case& c : cases) {
        const HttpReply r =
            s.Call({c.method, "/v1/boards", "", "", "application/json", {{"Origin", c.origin}}});
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.origin;
        EXPECT_EQ(r.Header("access-control-allow-origin"), c.allowed ? c.origin : "")
            << c.method << " " << c.origin;
    }
}

}  // namespace
}  // namespace rw::test

namespace rw::test {
namespace {

std::string RawExchange(const ServerProcess& s, const std::string& bytes) {
    return s.RawExchange(bytes);
}

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa". An empty search text gives the length plus one.
std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Writes raw bytes to the socket, because several requests in one send and broken HTTP are things
// an ordinary client call would not produce.
TEST(ServerHttp, KeepAliveServesManyRequestsOnOneConnectionAndBadHttpIsRefused) {
    ServerProcess s;
    const std::string get = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    // Three requests sent at once, the last asking to close: three answers, in order.
    const std::string three = RawExchange(
        s, get + get + "GET /v1/boards HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Occurrences(three, "HTTP/1.1 200 OK"), 3u) << three;
    // The first text is in the health reply and the second in the boards reply, so their positions
    // show that the answers came back in the order of the requests.
    EXPECT_LT(three.find("verification_queue"), three.find("\"boards\""));

    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    // The last case announces 99999999 bytes but sends one, so the 413 has to come from the
    // announced length, without waiting for the body.
    const Case cases[] = {
        {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400"},
        {"a header over 16 KiB",
         "GET /v1/health HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", "HTTP/1.1 413"},
        {"a body over the limit, told in advance",
         "POST /v1/signin HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: "
         "99999999\r\n\r\n{",
         "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        const std::string reply = RawExchange(s, c.bytes);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // reply begins with the status line.
        EXPECT_EQ(reply.rfind(c.status, 0), 0u) << c.what << ": " << reply.substr(0, 200);
        EXPECT_NE(reply.find("\"error\""), std::string::npos) << c.what;
    }
    // And the server still serves.
    EXPECT_EQ(s.Get("/v1/health").status, 200);
}

}  // namespace
}  // namespace rw::test

namespace rw::test {
namespace {

TEST(ServerRestart, AccountsSessionsRunsAndRanksOutliveARestart) {
    ServerProcess s;
    const Player a = SignIn(s, "device-restart-a", "Ann");
    const Player b = SignIn(s, "device-restart-b", "Bo");
    // Both players send seed 7, 1200 frames (20 seconds) against 900 (15 seconds), so Ann leads
    // and Bo is second before the restart.
    const HttpReply ra = SubmitOffline(s, a, RecordedReplay(7, 1200));
    const HttpReply rb = SubmitOffline(s, b, RecordedReplay(7, 900));
    ASSERT_EQ(Settled(s, a, ra.Json()["run_id"])["status"], "verified");
    ASSERT_EQ(Settled(s, b, rb.Json()["run_id"])["status"], "verified");
    const std::string before = s.Get(kBoardPath).body;

    s.Restart();
    // The whole body is compared, so order, scores, names and the player count must all come back
    // the same.
    EXPECT_EQ(s.Get(kBoardPath).body, before);
    EXPECT_EQ(s.Get("/v1/me", b.token).Json()["name"], "Bo");
    EXPECT_EQ(s.Get(kBoardPath + "/me", b.token).Json()["rank"], 2);
    // A better run after the restart moves the ranks read back from the file.
    const HttpReply better = SubmitOffline(s, b, RecordedReplay(8, 1500));
    ASSERT_EQ(Settled(s, b, better.Json()["run_id"])["status"], "verified");
    EXPECT_EQ(s.Get(kBoardPath + "/me", b.token).Json()["rank"], 1);
    EXPECT_EQ(s.Get(kBoardPath + "/me", a.token).Json()["rank"], 2);
    // 200 means the account was found again and its secret still checks; a lost account would be
    // made anew and give 201.
    EXPECT_EQ(s.Post("/v1/signin",
                     {{"device_id", "device-restart-a"}, {"secret", "secret-of-device-restart-a"}})
                  .status,
              200);
}

// A stop sent the moment the server says it listens (a deploy script, a test) ends it cleanly.
// The gap was narrow: about 2 stops in 100 under AddressSanitizer hit it.
TEST(ServerRestart, AStopRightAfterTheListeningLineIsACleanExit) {
    ServerProcess s;
    // At two hits in 100 stops, fifty rounds would meet the gap with a chance of about 64 percent
    // (1 - 0.98^50), so one pass proves little by itself. Each round stops first and then
    // restarts, which leaves a running server for the next.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(s.Stop(), 0) << "stop " << i;
        s.Restart();
    }
}

}  // namespace
}  // namespace rw::test
