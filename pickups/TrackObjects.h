// Small behaviours of things on the track.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

// Turns a power-up about its own vertical axis.
class PowerupRotate : public Behaviour {
public:
    static constexpr bool kOnlyShows = true;
    float powerupRotation = 90;  // degrees per second

    void Update() override;
};

// Marks a mine; what touching it does is the ball's business.
class Mine : public Behaviour {};

// Marks a turn piece.
class TurnScript : public Behaviour {};

}  // namespace rw
