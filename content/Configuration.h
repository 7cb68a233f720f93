// The configuration values the game ships with; a configuration file or the command line can
// change each of them.
#pragma once

#include "platform/services/OnlineGameServices.h"
#include "scoring/GPGSIds.h"

namespace rw {

class Config;

namespace config_keys {
// Which rewarded-video provider plays the videos: "house", "never", "fail" or "instant".
inline constexpr const char* kAdsProvider = "ads.provider";
// The game's identifier with the rewarded-video service, and its test switch.
inline constexpr const char* kAdsGameId = "ads.gameId";
inline constexpr const char* kAdsTestMode = "ads.testMode";
// The placement the service's readiness is about, and that its ready reports name: the one the
// game shows.
inline constexpr const char* kAdsDefaultPlacement = "ads.defaultPlacement";
// Seconds the house provider takes to have a video ready (at start and after each video); at most
// an hour, as is the next.
inline constexpr const char* kAdsHouseLoadDelay = "ads.house.loadDelay";
// Seconds of the house clip a viewer watches before the reward is earned and it can be closed.
inline constexpr const char* kAdsHouseRewardAfter = "ads.house.rewardAfter";
// Which game-services client signs in and keeps the leaderboard: "auto" (the shipped value:
// "online" when a server's address is set, else "local"), "local", "offline" or "online".
inline constexpr const char* kServicesProvider = "services.provider";
// The leaderboard server's address for the online provider ("http://host:port"); none shipped.
inline constexpr const char* kServicesUrl = OnlineGameServices::kUrlKey;
// The identifier of the best-score leaderboard in the game-services project (GPGSIds reads it).
inline constexpr const char* kLeaderboardHighScore = GPGSIds::kLeaderboardHighScoreKey;
// Whether the developer menu can be opened.
inline constexpr const char* kDevMenu = "dev.menu";
}  // namespace config_keys

// Every value above with its shipped value and the rule a configuration file's value must keep.
void SetDefaultConfiguration(Config& config);

}  // namespace rw
