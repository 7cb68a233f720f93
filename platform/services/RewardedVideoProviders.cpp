#include "platform/services/RewardedVideo.h"

namespace rw {

std::unique_ptr<RewardedVideoService> MakeRewardedVideoService(const std::string& name,
                                                               const Config&, std::string& error) {
    error = "no rewarded-video provider \"" + name + "\" in this build";
    return nullptr;
}

}  // namespace rw
