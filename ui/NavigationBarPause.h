// The back button during a run pauses it.
#pragma once

#include "ui/EscapeKeyHandler.h"

namespace rw {

class NavigationBarPause : public EscapeKeyHandler {
protected:
    void OnEscape() override;
};

}  // namespace rw
