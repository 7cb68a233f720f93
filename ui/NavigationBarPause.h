// The back button during a run pauses it.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class Registry;

class NavigationBarPause : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

// NavigationBarPause's fields and operations, for the snapshot and the script.
void RegisterNavigationBarPause(Registry& registry);

}  // namespace rw
