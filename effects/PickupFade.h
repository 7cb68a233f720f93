// A pickup's look that shrinks and dims away as the pickup comes close to the camera, so a
// power-up in another lane slips out of sight instead of sweeping through the picture.
#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class CameraRig;

class PickupFade : public Behaviour {
public:
    // The look is a child of the pickup, with no collider of its own: its size is never felt.
    static constexpr bool kOnlyShows = true;
    // Materials from full brightness to the dimmest, picked as the look fades.
    std::vector<std::string> materials;
    // Its size when far; depth in front of the camera at which it starts to fade, and where
    // it is gone.
    float scale = 1;
    float fadeStart = 7;
    float fadeEnd = 2;

    void Start() override;
    void LateUpdate() override;

    // How much of the look is left at that depth in front of the camera: 1 far, 0 close.
    float Left(float depth) const;

private:
    CameraRig* rig_ = nullptr;
};

}  // namespace rw
