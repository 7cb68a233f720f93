// The calls most server tests make as a player: sign in with a device, send a run played
// offline, wait for the run's verdict.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/ServerProcess.h"

namespace rw::test {

struct Player {
    std::int64_t id = 0;
    std::string token;
};

// The device's account (made on its first sign-in; its secret is "secret-of-" + device), named
// `name` when one is given.
Player SignIn(const ServerProcess& s, const std::string& device, const std::string& name = "");

// A run played offline on the game's high-score board.
HttpReply SubmitOffline(const ServerProcess& s, const Player& p, const std::string& replay);

// The run's answer once the verifiers are done with it (bounded: a stuck queue fails the test).
nlohmann::json Settled(const ServerProcess& s, const Player& p, std::int64_t runId);

}  // namespace rw::test
