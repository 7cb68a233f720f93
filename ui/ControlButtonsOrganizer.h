// Lays out the in-run steering controls for the tilt setting: with tilt, one big jump button;
// without, the steering slider and a small jump button.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;

class ControlButtonsOrganizer : public Behaviour {
public:
    // Its first layout writes the tilt setting of a fresh install; that must happen at scene
    // start even though the menu handler hides the in-run controls, where this usually sits.
    static constexpr int kExecutionOrder = -60;

    GameObject* _slider = nullptr;
    GameObject* buttonSmall = nullptr;
    GameObject* buttonBig = nullptr;
    bool isGyroEnabled = false;

    void Start() override;
    void ApplyControlLayout();
};

// ControlButtonsOrganizer's fields and operations, for the snapshot and the script.
void RegisterControlButtonsOrganizer(Registry& registry);

}  // namespace rw
