// Loads the game scene when the on-screen input layer's "StartGame" button goes down.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class MainMenuScript : public Behaviour {
public:
    void Update() override;
};

// MainMenuScript's fields and operations, for the snapshot and the script.
void RegisterMainMenuScript(Registry& registry);

}  // namespace rw
