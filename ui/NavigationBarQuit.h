// The back button on the main menu leaves the game.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class NavigationBarQuit : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

}  // namespace rw
