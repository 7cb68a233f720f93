// The ball controller. It follows the generator's track lists by index.
#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "track/Towards.h"

namespace rw {

class TrackManager2;

class Top : public Behaviour {
public:
    // References to the generator's lists, which it extends in place.
    std::vector<ObjectRef>* tracks = nullptr;
    std::vector<Towards>* towards = nullptr;
    std::vector<Direction>* direction = nullptr;
    TrackManager2* trackManager = nullptr;

    void Awake() override;

    void GetTrack(std::vector<ObjectRef>& _tracks, std::vector<Towards>& _towards,
                  std::vector<Direction>& _directions);
};

}  // namespace rw
