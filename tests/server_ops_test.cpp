// What operators ask of a running server: its probes, its Prometheus metrics, its event log, and
// how it stops on SIGTERM. All against the real process on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "server/Crypto.h"
#include "server/Operations.h"
#include "server/Routes.h"
#include "tests/support/Files.h"
#include "tests/support/HttpConnection.h"
#include "tests/support/Replays.h"
#include "tests/support/ServerProcess.h"

namespace rw::test {
namespace {

using nlohmann::json;

constexpr const char* kBoard = "rollway_high_score";

// A scrape: every sample by its series ("name{labels}"), and the families' types.
struct Scrape {
    std::map<std::string, double> samples;
    std::map<std::string, std::string> types;
    std::vector<std::string> misfits;  // lines that break the text format, with why
    double Value(const std::string& series) const {
        const auto it = samples.find(series);
        return it == samples.end() ? 0 : it->second;
    }
};

// Checks each line against the Prometheus text format 0.0.4: HELP and TYPE comments, samples
// with well-formed names, quoted label values and numbers, each family's samples together
// after its TYPE.
Scrape ReadScrape(const std::string& text) {
    static const std::regex kComment(R"(^# (HELP|TYPE) ([a-zA-Z_:][a-zA-Z0-9_:]*) (.+)$)");
    static const std::regex kSample(
        R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-zA-Z_][a-zA-Z0-9_]*="(\\.|[^"\\\n])*")(,[a-zA-Z_][a-zA-Z0-9_]*="(\\.|[^"\\\n])*")*\})? (NaN|[+-]Inf|[-+]?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)$)");
    Scrape s;
    std::istringstream lines(text);
    std::string line, family;
    std::set<std::string> finished;
    if (text.empty() || text.back() != '\n') s.misfits.push_back("the text does not end a line");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (std::regex_match(line, m, kComment)) {
            if (m[1] == "TYPE") {
                static const std::set<std::string> kTypes = {"counter", "gauge", "histogram",
                                                             "summary", "untyped"};
                if (!kTypes.count(m[3])) s.misfits.push_back(line + ": unknown type");
                if (s.types.count(m[2])) s.misfits.push_back(line + ": a second TYPE");
                if (!family.empty()) finished.insert(family);
                family = m[2];
                s.types[family] = m[3];
            }
            continue;
        }
        if (!std::regex_match(line, m, kSample)) {
            s.misfits.push_back(line + ": not a sample");
            continue;
        }
        std::string name = m[1];
        if (s.types[family] == "histogram")
            for (const char* suffix : {"_bucket", "_sum", "_count"})
                if (name == family + suffix) name = family;
        if (name != family || finished.count(name))
            s.misfits.push_back(line + ": not with its family's TYPE");
        const std::string series = line.substr(0, line.rfind(' '));
        if (s.samples.count(series)) s.misfits.push_back(line + ": a second sample");
        s.samples[series] = std::stod(line.substr(line.rfind(' ') + 1));
    }
    return s;
}

// Every label value a scrape holds.
std::vector<std::string> LabelValues(const Scrape& s) {
    static const std::regex kLabel(R"re(([a-zA-Z_]+)="([^"]*)")re");
    std::vector<std::string> out;
    for (const auto& [series, value] : s.samples)
        for (std::sregex_iterator it(series.begin(), series.end(), kLabel), end; it != end; ++it)
            out.push_back((*it)[1].str() + "=" + (*it)[2].str());
    return out;
}

struct Player {
    std::string token;
    std::string secret;
};

Player SignIn(const ServerProcess& s, const std::string& device) {
    const std::string secret = "secret-of-" + device;
    const HttpReply r = s.Post("/v1/signin", {{"device_id", device}, {"secret", secret}});
    EXPECT_TRUE(r.status == 200 || r.status == 201) << r.body;
    return {r.Json().value("session", std::string()), secret};
}

std::set<std::string> RouteNames() {
    std::set<std::string> out;
    for (std::size_t i = 0; i < server::kRouteCount; ++i)
        out.insert(server::RouteName(static_cast<server::Route>(i)));
    return out;
}

template <class Done>
bool Eventually(Done done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ServerRoutes, PathsAreCountedUnderTheirPatternsNeverAsSent) {
    using server::Route;
    const std::pair<const char*, Route> cases[] = {
        {"/healthz", Route::Healthz},
        {"/readyz", Route::Readyz},
        {"/metrics", Route::Metrics},
        {"/v1/health", Route::Health},
        {"/v1/signin", Route::SignIn},
        {"/v1/me", Route::Me},
        {"/v1/me/name", Route::MeName},
        {"/v1/tickets", Route::Tickets},
        {"/v1/runs", Route::Runs},
        {"/v1/runs/12", Route::Run},
        {"/v1/runs/12/replay", Route::RunReplay},
        {"/v1/runs/abc", Route::Other},
        {"/v1/runs/", Route::Other},
        {"/v1/runs/12/replay/x", Route::Other},
        {"/v1/boards", Route::Boards},
        {"/v1/boards/rollway_high_score", Route::Board},
        {"/v1/boards/anything-a-client-made-up", Route::Board},
        {"/v1/boards/x/me", Route::BoardMe},
        {"/v1/boards/", Route::Other},
        {"/v1/boards/a/b/c", Route::Other},
        {"/", Route::Other},
        {"/healthz/", Route::Other},
        {"/v1/me?token=abc", Route::Other},
    };
    for (const auto& [path, route] : cases) EXPECT_EQ(server::RouteOf(path), route) << path;
}

TEST(ServerRoutes, MetricsAnswerOnlyTheAddressesListed) {
    struct Case {
        std::vector<std::string> list;
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {{"127.0.0.1", "::1"}, "127.0.0.1", true},
        {{"127.0.0.1", "::1"}, "::1", true},
        {{"127.0.0.1", "::1"}, "::ffff:127.0.0.1", true},
        {{"127.0.0.1", "::1"}, "127.0.0.2", false},
        {{"127.0.0.1", "::1"}, "10.1.2.3", false},
        {{"10.0.0.0/8"}, "10.255.0.1", true},
        {{"10.0.0.0/8"}, "11.0.0.1", false},
        {{"192.168.4.0/22"}, "192.168.7.255", true},
        {{"192.168.4.0/22"}, "192.168.8.0", false},
        {{"fd00::/8"}, "fd12::1", true},
        {{"fd00::/8"}, "fe80::1", false},
        {{"0.0.0.0/0"}, "203.0.113.9", true},
        {{"0.0.0.0/0"}, "2001:db8::1", false},
        {{}, "127.0.0.1", false},
        {{"127.0.0.1"}, "not an address", false},
        {{"127.0.0.1"}, "", false},
    };
    for (const Case& c : cases) {
        server::AddressList list;
        std::string error;
        ASSERT_TRUE(list.Parse(c.list, error)) << error;
        EXPECT_EQ(list.Allows(c.address), c.allowed) << c.address;
    }
    for (const char* bad : {"localhost", "10.0.0.0/33", "::/129", "10.0.0.0/", "10.0.0.0/x",
                            "1.2.3.4/-1", "1.2.3.4/0008"}) {
        server::AddressList list;
        std::string error;
        EXPECT_FALSE(list.Parse({bad}, error)) << bad;
        EXPECT_NE(error.find("not an IP address"), std::string::npos) << error;
    }
}

TEST(ServerProbes, HealthAndReadinessAnswerWithoutASessionOrARateLimit) {
    // A limit of a few requests: the probes must not spend it, nor be refused by it.
    ServerProcess s({"server.rate.address.perSecond=0.001", "server.rate.address.burst=3",
                     "server.metricsFrom=10.0.0.0/8"});
    struct Case {
        std::string method, target;
        int status;
        const char* field;  // in the JSON answer
        const char* value;
    };
    const Case cases[] = {
        {"GET", "/healthz", 200, "status", "alive"},
        {"GET", "/readyz", 200, "status", "ready"},
        {"GET", "/healthz?probe=1", 200, "status", "alive"},
        {"POST", "/readyz", 405, "", ""},
        {"DELETE", "/healthz", 405, "", ""},
        // Loopback is not among the addresses listed for this server.
        {"GET", "/metrics", 403, "", ""},
    };
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            const HttpReply r = s.Call({c.method, c.target});
            EXPECT_EQ(r.status, c.status) << c.method << " " << c.target << " " << r.body;
            if (*c.field) {
                EXPECT_EQ(r.Json().value(c.field, ""), c.value) << r.body;
            }
            if (c.status == 200) {
                EXPECT_EQ(r.Header("cache-control"), "no-store");
            }
        }
    // The probes spent nothing: the API still has its burst of three.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Get("/v1/health").status, 200);
    EXPECT_EQ(s.Get("/v1/health").status, 429);
}

TEST(ServerMetrics, TheScrapeIsWellFormedAndCountsWhatWasAnswered) {
    ServerProcess s;
    const Player p = SignIn(s, "device-metrics");
    const Scrape before = ReadScrape(s.Get("/metrics").body);
    ASSERT_TRUE(before.misfits.empty()) << before.misfits.front();

    // Ids and made-up names in paths, and a token: none may turn up in a label.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Get("/v1/runs/987654").status, 404);
    EXPECT_EQ(s.Get("/v1/boards/board-made-up-by-a-client").status, 404);
    EXPECT_EQ(s.Get("/v1/me", p.token).status, 200);
    EXPECT_EQ(s.Get("/no/such/path/" + p.token).status, 404);
    const std::string good = server::ToBase64(RecordedReplay(5, 600));
    const std::string bad = server::ToBase64(
        EditedReplay(RecordedReplay(6, 600), [](replay::Journal& j) { j.coins += 1; }));
    for (const std::string& replay : {good, bad})
        EXPECT_EQ(
            s.Post("/v1/runs", {{"board", kBoard}, {"offline", true}, {"replay", replay}}, p.token)
                .status,
            202);
    ASSERT_TRUE(Eventually([&] {
        const Scrape now = ReadScrape(s.Get("/metrics").body);
        return now.Value("rollway_verifications_total{outcome=\"verified\"}") +
                   now.Value("rollway_verifications_total{outcome=\"rejected\"}") ==
               2;
    })) << "the two runs were never verified";

    // Through a proxy on loopback the peer is loopback, whoever the client is.
    for (const char* header : {"X-Forwarded-For", "Forwarded", "X-Real-IP"})
        EXPECT_EQ(s.Call({"GET", "/metrics", "", "", "", {{header, "for=203.0.113.9"}}}).status,
                  403)
            << header;
    const HttpReply reply = s.Get("/metrics");
    EXPECT_EQ(reply.Header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    const Scrape after = ReadScrape(reply.body);
    for (const std::string& why : after.misfits) ADD_FAILURE() << why;

    auto moved = [&](const std::string& series) {
        return after.Value(series) - before.Value(series);
    };
    const std::pair<std::string, double> counts[] = {
        {R"(rollway_http_requests_total{route="/v1/runs/{run_id}",code="404"})", 3},
        {R"(rollway_http_requests_total{route="/v1/boards/{board}",code="404"})", 1},
        {R"(rollway_http_requests_total{route="/v1/me",code="200"})", 1},
        {R"(rollway_http_requests_total{route="other",code="404"})", 1},
        {R"(rollway_http_requests_total{route="/v1/runs",code="202"})", 2},
        {R"(rollway_http_request_duration_seconds_count{route="/v1/runs/{run_id}"})", 3},
        {R"(rollway_verifications_total{outcome="verified"})", 1},
        {R"(rollway_verifications_total{outcome="rejected"})", 1},
        {R"(rollway_verifications_total{outcome="failed"})", 0},
    };
    for (const auto& [series, n] : counts) EXPECT_EQ(moved(series), n) << series;
    double rejected = 0;
    for (const char* reason : {"replay_diverged", "claimed_score", "track_not_from_ticket"})
        rejected +=
            after.Value(std::string("rollway_runs_rejected_total{reason=\"") + reason + "\"}");
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(after.Value("rollway_verification_queue_depth"), 0);
    EXPECT_EQ(after.Value("rollway_verification_lag_seconds"), 0);
    EXPECT_EQ(after.Value("rollway_ready"), 1);
    EXPECT_GT(after.Value("rollway_process_uptime_seconds"), 0);
    // The scrape counts itself as in flight while it is made.
    EXPECT_GE(after.Value("rollway_http_requests_in_flight"), 1);

    // Each route's buckets only grow with their bound, and the last is its count.
    std::map<std::string, std::vector<std::pair<double, double>>> buckets;
    static const std::regex kBucket(
        R"re(rollway_http_request_duration_seconds_bucket\{route="([^"]*)",le="([^"]*)"\})re");
    for (const auto& [series, value] : after.samples) {
        std::smatch m;
        if (std::regex_match(series, m, kBucket))
            buckets[m[1]].push_back(
                {m[2] == "+Inf" ? std::numeric_limits<double>::infinity() : std::stod(m[2]),
                 value});
    }
    EXPECT_GE(buckets.size(), 5u);
    for (auto& [route, list] : buckets) {
        std::sort(list.begin(), list.end());
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].second, list[i].second) << route << " le=" << list[i].first;
        EXPECT_TRUE(std::isinf(list.back().first)) << route;
        EXPECT_EQ(
            list.back().second,
            after.Value("rollway_http_request_duration_seconds_count{route=\"" + route + "\"}"))
            << route;
    }

    const std::set<std::string> routes = RouteNames();
    static const std::regex kAllowed(
        R"(^(code=[1-5][0-9][0-9]|le=.*|outcome=(verified|rejected|failed)|reason=[a-z_]+)$)");
    for (const std::string& label : LabelValues(after)) {
        if (label.starts_with("route=")) {
            EXPECT_TRUE(routes.count(label.substr(6))) << label;
            continue;
        }
        EXPECT_TRUE(std::regex_match(label, kAllowed)) << label;
    }
    for (const std::string& never : {std::string("987654"), std::string("made-up"), p.token})
        EXPECT_EQ(reply.body.find(never), std::string::npos) << never;
}

// Lines of the event log, each as JSON (or null for a line that is none).
std::vector<json> JsonLines(const std::string& log) {
    std::vector<json> out;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        out.push_back(json::parse(line, nullptr, false));
    return out;
}

TEST(ServerLogs, EachFormatLogsRequestsAndVerdictsAndNeverASecret) {
    for (const char* format : {"json", "text"}) {
        SCOPED_TRACE(format);
        std::string log, token, secret, ticket, replay;
        {
            ServerProcess s({std::string("server.logFormat=") + format, "server.node=node-a"},
                            {"--log", "info"}, true);
            const Player p = SignIn(s, "device-logs");
            token = p.token;
            secret = p.secret;
            ticket = s.Post("/v1/tickets", json::object(), token).Json().value("ticket", "");
            ASSERT_FALSE(ticket.empty());
            replay = server::ToBase64(RecordedReplay(7, 600));
            const HttpReply run = s.Post(
                "/v1/runs", {{"board", kBoard}, {"offline", true}, {"replay", replay}}, token);
            ASSERT_EQ(run.status, 202) << run.body;
            const std::string runPath = "/v1/runs/" + std::to_string(run.Json().value("run_id", 0));
            ASSERT_TRUE(Eventually([&] {
                return s.Get(runPath, token).status == 200 &&
                       s.Get(runPath, token).Json()["status"] != "pending";
            }));
            EXPECT_EQ(s.Get("/v1/me?secret=" + secret, token).status, 200);
            EXPECT_EQ(s.Stop(), 0);
            log = s.Log();
        }
        ASSERT_FALSE(log.empty());
        for (const std::string& never : {token, secret, ticket, replay.substr(0, 40)})
            EXPECT_EQ(log.find(never), std::string::npos) << never.substr(0, 12) << "...";
        if (std::string(format) == "text") {
            EXPECT_NE(log.find(" info node-a request method=GET route=/v1/me status=200 ms="),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(" verdict run_id="), std::string::npos) << log;
            continue;
        }
        std::set<std::string> events;
        for (const json& line : JsonLines(log)) {
            ASSERT_TRUE(line.is_object()) << log;
            for (const char* field : {"time", "level", "node", "event"})
                EXPECT_TRUE(line.contains(field) && line[field].is_string()) << line.dump();
            EXPECT_EQ(line.value("node", ""), "node-a");
            const std::string event = line.value("event", "");
            events.insert(event);
            // The simulation's own lines (a line a step of every verification) stay out.
            EXPECT_FALSE(event == "log" && line.value("level", "") == "info") << line.dump();
            if (event == "request") {
                EXPECT_TRUE(line["status"].is_number_integer()) << line.dump();
                EXPECT_TRUE(line["ms"].is_number()) << line.dump();
                EXPECT_TRUE(RouteNames().count(line.value("route", ""))) << line.dump();
            }
            if (event == "request" && line.value("route", "") == "/v1/me") {
                EXPECT_GT(line.value("account_id", 0), 0) << line.dump();
            }
        }
        for (const char* e : {"started", "request", "verdict", "draining", "stopping"})
            EXPECT_TRUE(events.count(e)) << e << " never logged";
    }
}

// Why it cannot start, in the log's own format once that is known.
TEST(ServerLogs, AServerThatCannotStartSaysWhyInTheLogsFormat) {
    TempFolder folder("rollway-ops-refused");
    WriteBytes(folder.path() / "key",
               "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n");
    const std::string key = "server.ticketKeyFile=" + (folder.path() / "key").string();
    struct Case {
        std::vector<std::string> sets;
        bool json;  // else the plain "rollway-server: why"
        const char* says;
    };
    const Case cases[] = {
        {{"server.logFormat=json"}, true, "no ticket key"},
        {{"server.logFormat=json", "server.ticketKeyFile=/nonexistent/key"},
         true,
         "cannot read the ticket key file"},
        {{"server.logFormat=json", key, "server.metricsFrom=10.0.0.0/40"},
         true,
         "server.metricsFrom"},
        {{"server.logFormat=text"}, false, "no ticket key"},
        // Not yet known to be JSON: the configuration itself is what is wrong.
        {{"server.logFormat=yaml"}, false, "server.logFormat"},
    };
    for (const Case& c : cases) {
        std::string cmd = std::string(ROLLWAY_SERVER_BINARY) + " --port 0 --data '" +
                          (folder.path() / "data").string() + "'";
        for (const std::string& s : c.sets) cmd += " --set '" + s + "'";
        const auto [status, out] = RunCommand(cmd + " 2>&1 >/dev/null");
        SCOPED_TRACE(out);
        EXPECT_EQ(status, 1);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line";
        const json line = json::parse(out, nullptr, false);
        if (c.json) {
            ASSERT_TRUE(line.is_object());
            EXPECT_EQ(line.value("event", ""), "fatal");
            EXPECT_EQ(line.value("level", ""), "error");
            EXPECT_NE(line.value("message", "").find(c.says), std::string::npos);
        } else {
            EXPECT_TRUE(out.starts_with("rollway-server: "));
            EXPECT_NE(out.find(c.says), std::string::npos);
        }
    }
}

TEST(ServerShutdown, SigtermFinishesTheRequestInHandRefusesNewOnesAndExitsCleanly) {
    ServerProcess s({"server.drainSeconds=60"}, {"--log", "info"}, true);
    Connection slow(s.port());
    StartSlowSignIn(slow);
    ASSERT_TRUE(SlowRequestInHand(s));
    Connection probe(s.port());
    EXPECT_EQ(probe.Get("/readyz").status, 200);

    s.Signal(SIGTERM);
    ASSERT_TRUE(Eventually([&] { return Refused(s.port()); })) << s.Log();
    // Asked on a connection opened before the signal: not ready, and the connection closes.
    const HttpReply ready = probe.Get("/readyz");
    ASSERT_EQ(ready.status, 503) << s.Log();
    EXPECT_EQ(ready.Json().value("reason", ""), "shutting down");
    EXPECT_EQ(ready.Header("connection"), "close");

    FinishSlowSignIn(slow);
    const HttpReply answer = slow.Read();
    EXPECT_EQ(answer.status, 201) << answer.body;
    EXPECT_FALSE(answer.Json().value("session", "").empty());
    EXPECT_EQ(answer.Header("connection"), "close");
    EXPECT_EQ(s.WaitExit(30), 0) << s.Log();
    EXPECT_NE(s.Log().find(" stopping drained=yes"), std::string::npos) << s.Log();
}

TEST(ServerShutdown, TheDrainEndsWhenItsTimeRunsOutOrNothingIsInHand) {
    {
        SCOPED_TRACE("a request that never finishes");
        ServerProcess s({"server.drainSeconds=1"}, {}, true);
        Connection slow(s.port());
        StartSlowSignIn(slow);
        ASSERT_TRUE(SlowRequestInHand(s));
        s.Signal(SIGTERM);
        EXPECT_EQ(s.WaitExit(30), 0) << s.Log();
        EXPECT_NE(s.Log().find("drain time ran out with 1 requests in hand"), std::string::npos)
            << s.Log();
        EXPECT_EQ(slow.Read().status, 0);
    }
    {
        // Far below both the drain time and the idle timeout: a connection between requests
        // holds nothing, so it does not hold the stop.
        SCOPED_TRACE("an idle keep-alive connection");
        ServerProcess s({"server.drainSeconds=600"}, {}, true);
        Connection idle(s.port());
        EXPECT_EQ(idle.Get("/healthz").status, 200);
        s.Signal(SIGTERM);
        EXPECT_EQ(s.WaitExit(20), 0) << s.Log();
        EXPECT_EQ(idle.Read().status, 0);
    }
    {
        SCOPED_TRACE("a second signal");
        ServerProcess s({"server.drainSeconds=600"}, {}, true);
        Connection slow(s.port());
        StartSlowSignIn(slow);
        ASSERT_TRUE(SlowRequestInHand(s));
        s.Signal(SIGTERM);
        ASSERT_TRUE(Eventually([&] { return Refused(s.port()); }));
        s.Signal(SIGINT);
        EXPECT_EQ(s.WaitExit(20), 0) << s.Log();
    }
}

TEST(ServerShutdown, RunsStillQueuedAtAStopAreVerifiedAfterTheNextStart) {
    // One verifier and minute-long runs sent at once, so most are still waiting at the stop.
    constexpr int kRuns = 12;
    ServerProcess s({"server.verifierThreads=1"});
    std::vector<std::string> replays;
    std::vector<Player> players;
    for (int i = 0; i < kRuns; ++i) {
        replays.push_back(server::ToBase64(RecordedReplay(20 + i, 3600)));
        players.push_back(SignIn(s, "device-queued-" + std::to_string(i)));
    }
    std::vector<std::pair<Player, std::int64_t>> runs;
    for (int i = 0; i < kRuns; ++i) {
        const HttpReply r =
            s.Post("/v1/runs", {{"board", kBoard}, {"offline", true}, {"replay", replays[i]}},
                   players[i].token);
        ASSERT_EQ(r.status, 202) << r.body;
        runs.emplace_back(players[i], r.Json().value("run_id", std::int64_t{0}));
    }
    EXPECT_GT(ReadScrape(s.Get("/metrics").body).Value("rollway_verification_queue_depth"), 0);
    EXPECT_EQ(s.Stop(), 0);
    s.Restart();
    for (const auto& [player, id] : runs) {
        const std::string path = "/v1/runs/" + std::to_string(id);
        json run;
        EXPECT_TRUE(Eventually([&] {
            run = s.Get(path, player.token).Json();
            return run.value("status", "") != "pending";
        })) << path;
        EXPECT_EQ(run.value("status", ""), "verified") << run.dump();
    }
    // Each once: a run verified both before and after the stop would not add a player, but a
    // lost one would leave one out.
    EXPECT_EQ(s.Get(std::string("/v1/boards/") + kBoard).Json().value("players", 0), kRuns);
}

}  // namespace
}  // namespace rw::test
