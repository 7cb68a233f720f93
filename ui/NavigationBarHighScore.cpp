#include "ui/NavigationBarHighScore.h"

#include "ui/CoreButtonHandler.h"

namespace rw {

void NavigationBarHighScore::OnEscape() {
    if (auto* h = Handler()) h->LoadMainMenu();
}

}  // namespace rw
