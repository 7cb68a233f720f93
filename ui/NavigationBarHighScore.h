// The back button on the death screen: a new game scene, opened on the main menu.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class NavigationBarHighScore : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

}  // namespace rw
