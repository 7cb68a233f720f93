#include "ui/NavigationBarPause.h"

#include "ui/CoreButtonHandler.h"

namespace rw {

void NavigationBarPause::OnEscape() {
    if (auto* h = Handler()) h->InGamePause();
}

}  // namespace rw
