// The game-services client: activation, sign-in, score reports to a leaderboard by identifier, the
// leaderboard screen. Providers live beside this header; the app picks one by name ("local",
// "offline"). Results reach their callbacks on the game thread, from Update, never from inside the
// call that asked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rw {

class Config;
class Engine;

struct GameServicesConfig {
    bool debugLogging = false;
};

class GameServicesClient {
public:
    virtual ~GameServicesClient() = default;
    virtual void Initialize(const GameServicesConfig& config) = 0;
    // Makes this client the one the game reports to.
    virtual void Activate() = 0;
    virtual bool activated() const = 0;
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool success)> done) = 0;
    virtual void ShowLeaderboardUI() = 0;
    // Once a frame on the game thread: delivers finished work to its callbacks.
    virtual void Update(Engine& engine, double dt) = 0;
};

// The provider named `name` ("local" when empty). `dataDir` is where the local provider keeps its
// leaderboard database; empty keeps it in memory.
std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& name,
                                                           const Config& config,
                                                           const std::string& dataDir,
                                                           std::string& error);

}  // namespace rw
