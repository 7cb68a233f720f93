// One dimming overlay copied onto others: the rewarded-video manager tints a single overlay, and
// every other offer that needs the same dimming (the death screen's revive offer) follows it.
#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class GameObject;
class Image;

class OverlayMirror : public Behaviour {
public:
    struct Copy {
        Image* image = nullptr;
        // What the copy dims: the copy is shown exactly while it is, so an offer taken away (the
        // revive after its one use) leaves no dim box behind.
        const GameObject* dims = nullptr;
    };
    Image* source = nullptr;
    std::vector<Copy> copies;

    // After every behaviour's Update and the sequences, so a copy never lags its source on the
    // screen.
    void LateUpdate() override;
};

}  // namespace rw
