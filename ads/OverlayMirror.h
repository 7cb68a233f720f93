// One dimming overlay copied onto others: the rewarded-video manager tints a single overlay, and
// every other offer that needs the same dimming (the death screen's revive offer) follows it.
#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Image;

class OverlayMirror : public Behaviour {
public:
    Image* source = nullptr;
    std::vector<Image*> copies;

    // After every behaviour's Update and the sequences, so a copy never lags its source on the
    // screen.
    void LateUpdate() override;
};

}  // namespace rw
