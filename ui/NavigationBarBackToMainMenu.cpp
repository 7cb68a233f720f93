/*
 * Answers Escape with BackToMainMenu; the base class does the polling, and without a menu handler
 * nothing opens.
 */
#include "ui/NavigationBarBackToMainMenu.h"

#include "ui/CoreButtonHandler.h"

#include "platform/Registry.h"

namespace rw {

void NavigationBarBackToMainMenu::OnEscape() {
    if (auto* h = Handler()) h->BackToMainMenu();
}

void RegisterNavigationBarBackToMainMenu(Registry& r) {
    r.Class<NavigationBarBackToMainMenu>("NavigationBarBackToMainMenu");
}

}  // namespace rw
