// The back button on a screen left for the main menu; while the game is paused it resumes the run.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class Registry;

class NavigationBarBackToMainMenu : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

// NavigationBarBackToMainMenu's fields and operations, for the snapshot and the script.
void RegisterNavigationBarBackToMainMenu(Registry& registry);

}  // namespace rw
