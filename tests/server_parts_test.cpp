// The server's small parts on their own: week boundaries, ticket signatures and the command line
// (the rate buckets are with the Redis ones, in redis_test.cpp).
#include <gtest/gtest.h>

#include "server/Crypto.h"
#include "server/ServerConfig.h"
#include "server/Tickets.h"
#include "server/Week.h"

namespace rw::server {
namespace {

TEST(ServerWeek, WeeksTurnOverAtMondayMidnightUtc) {
    struct Case {
        std::int64_t unix;
        const char* monday;
    };
    const Case cases[] = {
        {0, "1969-12-29"},               // Thursday 1970-01-01
        {1798416000 - 1, "2026-12-21"},  // Sunday 2026-12-27 23:59:59
        {1798416000, "2026-12-28"},      // Monday 2026-12-28 00:00:00
        {1798416000 + 6 * 86400 + 86399, "2026-12-28"},
        {1798416000 + 7 * 86400, "2027-01-04"},
        {951782400, "2000-02-28"},  // Tuesday 2000-02-29
        {-1, "1969-12-29"},
    };
    for (const Case& c : cases) EXPECT_EQ(DayText(WeekOf(c.unix)), c.monday) << c.unix;
}

TEST(ServerTickets, OnlyTheServersOwnUntouchedTicketsRead) {
    ASSERT_TRUE(InitCrypto());
    const std::string key(32, 'k');
    const Ticket t{"abcDEF123", 42, 9007199254740991ull, 1000, 8200};
    const std::string signed_ = SignTicket(t, key);
    std::string why;
    const auto back = ReadTicket(signed_, key, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->id, t.id);
    EXPECT_EQ(back->accountId, 42);
    EXPECT_EQ(back->seed, t.seed);
    EXPECT_EQ(back->expiresAt, 8200);

    auto withField = [&](int field, const std::string& value) {
        std::string s = signed_;
        std::size_t at = 0;
        for (int i = 0; i < field; ++i) at = s.find('.', at) + 1;
        const std::size_t end = s.find('.', at);
        return s.replace(at, end - at, value);
    };
    const std::string forged[] = {
        withField(2, "43"),      // another account
        withField(3, "1"),       // another seed
        withField(5, "999999"),  // a later expiry
        signed_.substr(0, signed_.size() - 1),
        signed_ + "A",
        "",
        "v1",
        std::string(300, 'A'),
        SignTicket(t, std::string(32, 'x')),  // another server's key
    };
    for (const std::string& f : forged) EXPECT_FALSE(ReadTicket(f, key, why)) << f;
}

TEST(ServerConfig, TheCommandLineIsCheckedAsAFileWouldBe) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {{}, true, ""},
        {{"--port", "9000", "--data", "/tmp/x"}, true, ""},
        {{"--set", "server.rate.address.burst=5"}, true, ""},
        {{"--set", "services.leaderboard.highScore=other_board"}, true, ""},
        {{"--port", "70000"}, false, "server.port"},
        {{"--port"}, false, "needs a value"},
        {{"--set", "server.threads=lots"}, false, "server.threads"},
        {{"--set", "server.nope=1"}, false, "unknown configuration key"},
        {{"--set", "=1"}, false, "KEY=VALUE"},
        {{"--frobnicate"}, false, "unknown option"},
        {{"--log", "loud"}, false, "--log"},
        {{"--config", "/nonexistent/rollway-server.conf"}, false, "rollway-server.conf"},
    };
    for (const Case& c : cases) {
        ServerOptions o;
        std::string error;
        EXPECT_EQ(ConfigureServer(c.args, o, error), c.ok) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    ServerOptions o;
    std::string error;
    ASSERT_TRUE(
        ConfigureServer({"--port", "9000", "--set", "server.corsOrigins= a , b,,c "}, o, error));
    EXPECT_EQ(o.config.GetNumber(keys::kPort, 0), 9000);
    EXPECT_EQ(SplitList(o.config.Get(keys::kCorsOrigins)),
              (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace rw::server
