// The back button on the main menu leaves the game.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class Registry;

class NavigationBarQuit : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

// NavigationBarQuit's fields and operations, for the snapshot and the script.
void RegisterNavigationBarQuit(Registry& registry);

}  // namespace rw
