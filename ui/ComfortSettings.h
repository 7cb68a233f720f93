// The settings screen's comfort rows: REDUCED MOTION and VIBRATION (on/off) and GRAPHICS (AUTO,
// HIGH or LOW). Each press stores its key at once; the marks are drawn again from the store every
// time the screen opens, so a choice made on another screen or an earlier launch shows as it is.
#pragma once

#include <array>

#include "platform/Behaviour.h"

namespace rw {

class GameObject;
class Registry;

class ComfortSettings : public Behaviour {
public:
    // Index 0 shows while the setting is on, index 1 while it is off.
    std::array<GameObject*, 2> reducedMotionMarks{};
    std::array<GameObject*, 2> vibrationMarks{};
    // One mark per choice, in stored order: AUTO, HIGH, LOW.
    std::array<GameObject*, 3> graphicsMarks{};

    void OnEnable() override;

    void ReducedMotionSwitch();
    void VibrationSwitch();
    // AUTO, then HIGH, then LOW, then AUTO again.
    void GraphicsSwitch();

    // The marks from the store.
    void Refresh();
};

void RegisterComfortSettings(Registry& registry);

}  // namespace rw
