// An on-screen control registered under a name with the input layer: pressing it makes the name's
// virtual button go down in the next frame, for whoever polls it.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class VirtualButton : public Behaviour {
public:
    std::string buttonName;

    void Press();
};

// VirtualButton's fields and operations, for the snapshot and the script.
void RegisterVirtualButton(Registry& registry);

}  // namespace rw
