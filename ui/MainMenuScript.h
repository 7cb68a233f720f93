// Loads the game scene when the on-screen input layer's "StartGame" button goes down.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class MainMenuScript : public Behaviour {
public:
    void Update() override;
};

}  // namespace rw
