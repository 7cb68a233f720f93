// An on-screen control registered under a name with the input layer: pressing it makes the name's
// virtual button go down in the next frame, for whoever polls it.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class VirtualButton : public Behaviour {
public:
    std::string buttonName;

    void Press();
};

}  // namespace rw
