// Marks the death screen's revive offer, the object the ball controller hides once the run's one
// revive is used. It does nothing itself: the rewarded-video manager shows the video.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class ReviveAdsManager : public Behaviour {};

}  // namespace rw
