#include "run/Top.h"

#include "platform/Scene.h"
#include "track/TrackManager2.h"

namespace rw {

void Top::Awake() {
    trackManager = scene().FindObjectOfType<TrackManager2>();
}

void Top::GetTrack(std::vector<ObjectRef>& _tracks, std::vector<Towards>& _towards,
                   std::vector<Direction>& _directions) {
    tracks = &_tracks;
    towards = &_towards;
    direction = &_directions;
}

}  // namespace rw
