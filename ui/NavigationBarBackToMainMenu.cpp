#include "ui/NavigationBarBackToMainMenu.h"

#include "ui/CoreButtonHandler.h"

namespace rw {

void NavigationBarBackToMainMenu::OnEscape() {
    if (auto* h = Handler()) h->BackToMainMenu();
}

}  // namespace rw
