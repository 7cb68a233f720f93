// The real rollway-server with storage.redis set: its boards, sessions and rate limits in a real
// redis-server, as several nodes behind a balancer would share them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "server/Crypto.h"
#include "server/RedisClient.h"
#include "tests/support/Files.h"
#include "tests/support/RedisProcess.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

using nlohmann::json;

// Drives the real server against a real redis-server and checks the result from two sides: over
// HTTP, and through a direct Redis client that reads and wipes the keys. The suite shares one
// Redis, and each test of the fixture starts from an emptied one. The last test stands outside the
// fixture: it runs the server binary through a shell with bad Redis settings and reads why it
// would not start.
constexpr const char* kBoard = "rollway_high_score";
const std::string kBoardPath = std::string("/v1/boards/") + kBoard;

class ServerOverRedis : public testing::Test {
protected:
    static void SetUpTestSuite() { redis_ = new RedisProcess(); }
    static void TearDownTestSuite() {
        delete redis_;
        redis_ = nullptr;
    }
    // A fatal failure here makes gtest skip the test body, so the bodies use client_ without
    // checking it. The flush also drops what an earlier test left, since Redis itself lives as
    // long as the suite.
    void SetUp() override {
        ASSERT_TRUE(redis_->running());
        std::string error;
        client_ = server::RedisClient::Connect(redis_->url(), 1, error);
        ASSERT_TRUE(client_) << error;
        client_->Command({"FLUSHALL"});
    }
    std::string Set() const { return "storage.redis=" + redis_->url(); }
    static RedisProcess* redis_;
    std::unique_ptr<server::RedisClient> client_;
};
RedisProcess* ServerOverRedis::redis_ = nullptr;

TEST_F(ServerOverRedis, ARunRanksInRedisAndTheBoardOutlivesRedisEmptied) {
    ServerProcess s({Set()});
    const json in =
        s.Post("/v1/signin", {{"device_id", "device-redis-1"}, {"secret", "0123456789abcdef"}})
            .Json();
    const std::string token = in["session"];
    const HttpReply sent = s.Post("/v1/runs",
                                  {{"board", kBoard},
                                   {"offline", true},
                                   {"replay", server::ToBase64(RecordedReplay(7, 600))}},
                                  token);
    ASSERT_EQ(sent.status, 202) << sent.body;
    json run;
    // The upload is answered 202 before there is a verdict, so this polls for up to 500 x 20 ms,
    // ten seconds. A run still pending after that fails the assertion below.
    for (int i = 0; i < 500; ++i) {
        run = s.Get("/v1/runs/" + std::to_string(sent.Json()["run_id"].get<std::int64_t>()), token)
                  .Json();
        if (run["status"] != "pending") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(run["status"], "verified") << run.dump();
    // The verdict is durable before it is ranked in Redis: for a moment the run may be verified
    // and not yet on the board.
    std::string board;
    for (int i = 0; i < 500; ++i) {
        board = s.Get(kBoardPath).body;
        if (json::parse(board)["entries"].size() == 1u) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(json::parse(board)["entries"].size(), 1u) << board;
    EXPECT_EQ(json::parse(board)["entries"][0]["score"], run["score"]);
    // ZCARD answers 0 for a missing key, so 1 shows that the entry really is in Redis and not only
    // in the server's reply.
    EXPECT_EQ(client_->Command({"ZCARD", std::string("rw:board:") + kBoard + ":0"}).integer, 1);
    EXPECT_EQ(client_->Command({"KEYS", "rw:session:*"}).items.size(), 1u);

    // Emptied: the same board and the same session at once, from the store; then rebuilt.
    client_->Command({"FLUSHALL"});
    // The whole body is compared as text, so a board read while Redis is empty may not differ even
    // in the order of its fields.
    EXPECT_EQ(s.Get(kBoardPath).body, board) << "just after Redis was emptied";
    EXPECT_EQ(s.Get(kBoardPath + "/me", token).Json()["rank"], 1);
    bool rebuilt = false;
    for (int i = 0; i < 500 && !rebuilt; ++i) {
        rebuilt =
            client_->Command({"EXISTS", std::string("rw:built:") + kBoard + ":0"}).integer == 1;
        if (!rebuilt) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(s.Get(kBoardPath).body, board) << "rebuilt";
}

TEST_F(ServerOverRedis, TwoNodesShareOneAddressLimit) {
    // At 0.001 a second a new token takes 1000 seconds, so the burst of 3 does not refill during
    // the test. The nodes take turns a, b, a, and the fourth request is refused at b, which has
    // served only one itself. Were each node counting alone, neither would reach 3 and the 429
    // would not come.
    const std::vector<std::string> sets{Set(), "server.rate.address.perSecond=0.001",
                                        "server.rate.address.burst=3"};
    ServerProcess a(sets), b(sets);
    EXPECT_EQ(a.Get("/v1/health").status, 200);
    EXPECT_EQ(b.Get("/v1/health").status, 200);
    EXPECT_EQ(a.Get("/v1/health").status, 200);
    const HttpReply r = b.Get("/v1/health");
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.Json()["error"]["code"], "rate_limited");
    EXPECT_GE(std::stoi(r.Header("retry-after")), 1);
    EXPECT_EQ(a.Get("/v1/health").status, 429);
}

TEST(ServerRedisConfig, AnUnreachableOrMalformedRedisStopsTheStartWithWhy) {
    TempFolder folder("rollway-server-redis");
    WriteBytes(folder.path() / "key",
               "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
    struct Case {
        const char* url;
        const char* says;
    };
    const Case cases[] = {
        {"redis://127.0.0.1:1/0", "cannot reach Redis"},
        {"redis://127.0.0.1:notaport", "bad port"},
        {"redis://:hunter2@127.0.0.1:6379/0", "a password does not belong"},
    };
    for (const Case& c : cases) {
        // The single quotes keep the shell from reading the paths and the URL as syntax. popen
        // pipes only standard output, so 2>&1 is needed to catch messages on standard error.
        const std::string cmd =
            std::string(ROLLWAY_SERVER_BINARY) + " --data '" + (folder.path() / "data").string() +
            "' --port 0 --set server.ticketKeyFile='" + (folder.path() / "key").string() +
            "' --set storage.redis='" + c.url + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        // The loop above reads until the process closes its output, so a server that did start
        // would hold the test there. pclose gives the wait status, which is zero only for a clean
        // exit.
        EXPECT_NE(pclose(p), 0) << c.url;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // The password in the third URL must not be echoed in the refusal, where it could end up
        // in logs.
        EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace rw::test
