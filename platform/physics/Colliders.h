// Trigger volumes. A collider is a shape in its object's frame; the trigger world reports when two
// of them touch to the behaviours of both objects.
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"

namespace rw {

// Layers say who may touch whom: two colliders interact only when each one's mask holds the
// other's layer.
enum CollisionLayer : std::uint8_t {
    kLayerDefault = 0,
    kLayerPlayer = 1,
    kLayerMagnet = 2,
};

class Collider : public Component {
public:
    bool enabled = true;
    Vec3 center{};
    std::uint8_t layer = kLayerDefault;
    std::uint32_t mask = 0xffffffffu;

    bool Interacts(const Collider& o) const {
        return (mask & (1u << o.layer)) && (o.mask & (1u << layer));
    }

    // Colliders are taken to stand still where they were first seen, which keeps the thousands of
    // coins and mines on the track nearly free; one that moves (the ball, a coin in flight) says
    // so, and is then checked against the others every step.
    bool moving() const { return moving_; }
    void SetMoving(bool moving);

protected:
    Collider() = default;
    Collider(const Collider& o)
        : Component(o),
          enabled(o.enabled),
          center(o.center),
          layer(o.layer),
          mask(o.mask),
          moving_(o.moving_) {}

private:
    friend class TriggerWorld;
    bool moving_ = false;
    std::int32_t slot_ = -1;  // the trigger world's index for it, -1 outside it
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    Vec3 size = Vec3::One();
};

}  // namespace rw
