// Stores the sensitivity slider's factor; bound by the scene to a control of the settings screen.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class GyroSaver : public Behaviour {
public:
    void SaveGyroSettings();
};

}  // namespace rw
