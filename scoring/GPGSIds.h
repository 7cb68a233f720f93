// The identifiers of the game-services project. They belong to the product, not the code: each is
// a configuration value.
#pragma once

#include <string>

namespace rw {

class Config;

class GPGSIds {
public:
    // The configuration value that names the best-score leaderboard.
    static constexpr const char* kLeaderboardHighScoreKey = "services.leaderboard.highScore";

    // The best-score leaderboard, as configured.
    static std::string leaderboard_high_score(const Config& config);
};

}  // namespace rw
