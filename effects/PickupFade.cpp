/*
 * Scales a pickup's look down and steps it through dimmer materials as the camera nears. Start
 * finds the camera rig once; LateUpdate then turns depth into a share left, which drives size,
 * visibility and material alike.
 */
#include "effects/PickupFade.h"

#include <algorithm>
#include <cmath>

#include "effects/CameraRig.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"

namespace rw {

void PickupFade::Start() {
    rig_ = scene().FindObjectOfType<CameraRig>(true);
}

float PickupFade::Left(float depth) const {
    // Without a span to fade over, the division below would fail, so this is a hard cut at
    // fadeEnd.
    if (fadeStart <= fadeEnd) return depth > fadeEnd ? 1.0f : 0.0f;
    const float t = std::clamp((depth - fadeEnd) / (fadeStart - fadeEnd), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

void PickupFade::LateUpdate() {
    if (!rig_ || !rig_->lens) return;
    const Transform& eye = rig_->lens->transform();
    // Depth along the view direction, not distance, so side lanes fade at the same depth; behind
    // the camera it is negative.
    const float depth = Dot(transform().position() - eye.position(), eye.forward());
    const float left = Left(depth);
    const float size = std::max(scale * left, 1e-3f);
    transform().SetLocalScale({size, size, size});
    MeshRenderer* look = gameObject().GetComponent<MeshRenderer>();
    if (!look) return;
    look->enabled = left > 0.02f;
    if (materials.empty()) return;
    const auto last = static_cast<float>(materials.size() - 1);
    // With five materials and half left, lround(0.5 * 4) picks index 2.
    const auto step = static_cast<std::size_t>(std::lround((1 - left) * last));
    const std::string& material = materials[std::min(step, materials.size() - 1)];
    if (look->material != material) look->material = material;
}

}  // namespace rw
