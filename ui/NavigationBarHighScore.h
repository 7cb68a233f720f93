// The back button on the death screen: a new game scene, opened on the main menu.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class Registry;

class NavigationBarHighScore : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

// NavigationBarHighScore's fields and operations, for the snapshot and the script.
void RegisterNavigationBarHighScore(Registry& registry);

}  // namespace rw
