// A switch that takes the ball's trigger volume away, so it rolls through coins, mines,
// obstacles and power-ups alike, and gives it back.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Noclip : public Behaviour {
public:
    // True while the ball's volume is on (contacts happen).
    bool noclip = true;

    void NoClipSwitch();
};

// Noclip's fields and operations, for the snapshot and the script.
void RegisterNoclip(Registry& registry);

}  // namespace rw
