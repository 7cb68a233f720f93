// Stores the sensitivity slider's factor; bound by the scene to a control of the settings screen.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GyroSaver : public Behaviour {
public:
    void SaveGyroSettings();
};

// GyroSaver's fields and operations, for the snapshot and the script.
void RegisterGyroSaver(Registry& registry);

}  // namespace rw
