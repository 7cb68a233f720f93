/*
 * Turns the escape key into a main-menu load through the button handler; without a handler nothing
 * happens.
 */
#include "ui/NavigationBarHighScore.h"

#include "ui/CoreButtonHandler.h"

#include "platform/Registry.h"

namespace rw {

void NavigationBarHighScore::OnEscape() {
    if (auto* h = Handler()) h->LoadMainMenu();
}

void RegisterNavigationBarHighScore(Registry& r) {
    r.Class<NavigationBarHighScore>("NavigationBarHighScore");
}

}  // namespace rw
