// Marks the death screen's revive offer, the object the ball controller hides once the run's one
// revive is used. It does nothing itself: the rewarded-video manager shows the video.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class ReviveAdsManager : public Behaviour {};

// ReviveAdsManager's fields and operations, for the snapshot and the script.
void RegisterReviveAdsManager(Registry& registry);

}  // namespace rw
