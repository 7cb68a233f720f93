/*
 * Models the track's cross-section as a parabola through the middle and edge markers, and derives
 * the decal's position, tilt, size and darkness from it each frame.
 */
#include "effects/BallShadow.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"

namespace rw {

void BallShadow::LateUpdate() {
    MeshRenderer* look = gameObject().GetComponent<MeshRenderer>();
    if (!look) return;
    const MeshRenderer* ballLook = ball ? ball->GetComponent<MeshRenderer>() : nullptr;
    look->enabled = ballLook && ballLook->enabled && middle && edge;
    if (!look->enabled) return;

    const Transform& m = middle->transform();
    const Vec3 centre = m.position(), right = m.right(), up = m.up();
    const Vec3 toEdge = edge->transform().position() - centre;
    // The absolute value lets the edge marker stand on either side of the middle.
    const float lane = std::abs(Dot(toEdge, right));
    const float rise = Dot(toEdge, up);
    // The trough rises with the square of the offset, reaching the edge marker's rise at its lane.
    const Vec3 toBall = ball->transform().position() - centre;
    const float s = Dot(toBall, right);
    // With lane 2 and rise 1, k is 0.25; a ball at s = 1 then gives a surface of 0.25 and a slope
    // of 0.5, a tilt of about 26.6 degrees. A lane near zero counts as flat, which avoids dividing
    // by zero.
    const float k = lane > 1e-4f ? rise / (lane * lane) : 0.0f;
    const float surface = k * s * s;
    const float slope = 2 * k * s;
    transform().SetPosition(centre + right * s + up * (surface + lift));
    // Tipped about the track's heading to lie along the trough's side.
    transform().SetRotation(m.rotation() * Quat::Euler(0, 0, std::atan(slope) * kRadToDeg));

    // A ball below the surface counts as touching it. With the default settings, a height of 3
    // gives t = 0.5, size 0.9 and dark 0.35.
    const float height = std::max(0.0f, Dot(toBall, up) - surface);
    const float t = std::clamp(height / fadeHeight, 0.0f, 1.0f);
    const float size = radius * (1 + spread * t);
    transform().SetLocalScale({size, 1, size});
    const float dark = strength * (1 - t);
    engine().materials().Get(material).SetColor("_BaseColor", {dark, dark, dark, 1});
}

}  // namespace rw
