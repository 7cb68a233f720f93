// A soft shadow on the track under the ball: it lies on the trough's curve where the ball is over
// it, and grows fainter and wider as the ball rises, so a jump's height can be read at a glance.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class GameObject;

class BallShadow : public Behaviour {
public:
    GameObject* ball = nullptr;    // what casts it; no shadow while its look is hidden
    GameObject* middle = nullptr;  // the track's centre-line marker under the ball
    GameObject* edge = nullptr;    // a lane-edge marker: how wide and how steep the trough is
    std::string material;          // the shading decal's material, darkened by strength
    float radius = 0.6f;           // on the surface
    float strength = 0.7f;         // how dark its middle is there
    // Height over the surface at which it has faded to nothing, and how much wider it is then.
    float fadeHeight = 6;
    float spread = 1;
    // Kept off the surface so the two never fight for depth.
    float lift = 0.03f;

    void LateUpdate() override;
};

}  // namespace rw
