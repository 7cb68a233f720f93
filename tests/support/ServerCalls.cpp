/*
 * Plays the player's side of the server's HTTP API: signing in yields the Player whose token
 * authorizes posting a run and polling that run's id until its verdict.
 */
#include "tests/support/ServerCalls.h"

#include <chrono>
#include <thread>

#include "server/Crypto.h"

namespace rw::test {

using nlohmann::json;

Player SignIn(const ServerProcess& s, const std::string& device, const std::string& name) {
    json body{{"device_id", device}, {"secret", "secret-of-" + device}};
    if (!name.empty()) body["name"] = name;
    const HttpReply r = s.Post("/v1/signin", body);
    EXPECT_TRUE(r.status == 200 || r.status == 201) << r.body;
    const json j = r.Json();
    // A JSON object without these keys gives id 0 and an empty token instead of throwing.
    return {j.value("account_id", std::int64_t{0}), j.value("session", std::string())};
}

HttpReply SubmitOffline(const ServerProcess& s, const Player& p, const std::string& replay) {
    return s.Post(
        "/v1/runs",
        {{"board", "rollway_high_score"}, {"offline", true}, {"replay", server::ToBase64(replay)}},
        p.token);
}

json Settled(const ServerProcess& s, const Player& p, std::int64_t runId) {
    json j;
    // 1000 polls 20 ms apart give the verifiers about 20 seconds, plus the requests' own time.
    for (int i = 0; i < 1000; ++i) {
        const HttpReply r = s.Get("/v1/runs/" + std::to_string(runId), p.token);
        j = r.Json();
        if (r.status == 200 && j.value("status", "") != "pending") return j;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "run " << runId << " is still pending";
    return j;
}

}  // namespace rw::test
