// The track's piece templates and the start piece. Every template has its origin at its start
// point and its first child at its end point; straight-type pieces run along +z, a right turn is
// entered along -x and left along +z, a left turn entered along +x and left along +z.
#pragma once

#include <array>
#include <vector>

#include "platform/Scene.h"

namespace rw {

enum class Hazard { None, Mine, Barrier };

// One row of hazards across the three lanes (left, centre, right), at a distance along a piece.
struct HazardRow {
    float z;
    std::array<Hazard, 3> lanes;
};

struct TrackTemplates {
    // 0-12 long, 13-25 mid, 26-37 standard mined, 38 the clear straight.
    std::vector<GameObject*> straights;
    // Easier versions of straights 0-37.
    std::vector<GameObject*> easyStraights;
    std::vector<GameObject*> obstacles;
    GameObject* lava = nullptr;
    GameObject* rightTurning = nullptr;
    GameObject* leftTurning = nullptr;
};

TrackTemplates BuildTrackTemplates(Scene& scene);
// The start piece stands in the scene at the origin, laid like a straight heading +z.
GameObject& BuildStartPiece(Scene& scene);

// The hazard rows of straight template k (0-37) of the normal or the easy set.
std::vector<HazardRow> HazardLayout(int k, bool easy);
// Lateral offset of lane 0, 1 or 2 in a piece's frame.
float LaneX(int lane);

}  // namespace rw
