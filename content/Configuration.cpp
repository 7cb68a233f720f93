#include "content/Configuration.h"

#include "platform/Config.h"

namespace rw {

void SetDefaultConfiguration(Config& c) {
    using namespace config_keys;
    c.Set(kAdsProvider, "house");
    c.Set(kAdsGameId, "rollway-house");
    c.Set(kAdsTestMode, "false");
    c.Set(kAdsDefaultPlacement, "rewardedVideo");
    c.Set(kAdsHouseLoadDelay, "2");
    c.Set(kAdsHouseRewardAfter, "5");
    c.Set(kServicesProvider, "local");
    c.Set(kLeaderboardHighScore, "rollway_high_score");
    c.Set(kDevMenu, "false");
}

}  // namespace rw
