// Trigger volumes. A collider is a shape in its object's frame; contacts are reported to the
// behaviours of both objects.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace rw {

class SphereCollider : public Component {
public:
    float radius = 0.5f;
    Vec3 center{};
    bool enabled = true;
};

class BoxCollider : public Component {
public:
    Vec3 size = Vec3::One();
    Vec3 center{};
    bool enabled = true;
};

}  // namespace rw
