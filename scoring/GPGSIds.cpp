/*
 * Reads the leaderboard's identifier from the given configuration at each call.
 */
#include "scoring/GPGSIds.h"

#include "platform/Config.h"

namespace rw {

std::string GPGSIds::leaderboard_high_score(const Config& config) {
    return config.Get(kLeaderboardHighScoreKey);
}

}  // namespace rw
