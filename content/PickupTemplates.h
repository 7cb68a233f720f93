// What the generator puts onto straights and turns: the coin, the mine and the two power-ups, and
// the layouts whose markers say where they may stand. A layout is a template that is never copied;
// its child 3 x row + lane marks lane 0 (the ball's left), 1 or 2 of that row, in the frame of the
// piece it is drawn for.
#pragma once

#include <vector>

#include "platform/Scene.h"

namespace rw {

struct PickupTemplates {
    GameObject* coin = nullptr;
    GameObject* mine = nullptr;
    // 0 the slow-down, 1 the coin magnet.
    std::vector<GameObject*> powerUps;
    // 0 long straights (6 rows), 1 mid straights (4), 2 standard straights (2).
    std::vector<GameObject*> fullMinedStraights;
    // 0 right turns, 1 left turns; 12 rows each.
    std::vector<GameObject*> minePositions;
};

inline constexpr int kStraightLayoutRows[3] = {6, 4, 2};
inline constexpr int kTurnLayoutRows = 12;

PickupTemplates BuildPickupTemplates(Scene& scene);

// Marker positions in a piece's own frame. On a straight, rows lie on the hazard rows of the
// straight templates; on a turn they are spread evenly along the quarter circle.
Vec3 StraightMarker(int row, int lane);
Vec3 TurnMarker(bool rightTurn, int row, int lane);

}  // namespace rw
