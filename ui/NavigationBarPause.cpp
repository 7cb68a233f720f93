/*
 * Passes the escape key to the button handler as a pause request, ignored without a handler.
 */
#include "ui/NavigationBarPause.h"

#include "ui/CoreButtonHandler.h"

#include "platform/Registry.h"

namespace rw {

void NavigationBarPause::OnEscape() {
    if (auto* h = Handler()) h->InGamePause();
}

void RegisterNavigationBarPause(Registry& r) {
    r.Class<NavigationBarPause>("NavigationBarPause");
}

}  // namespace rw
