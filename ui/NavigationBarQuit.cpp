/*
 * Escape goes straight to the engine's quit, so no button handler is needed.
 */
#include "ui/NavigationBarQuit.h"

#include "platform/Engine.h"
#include "platform/Registry.h"

namespace rw {

void NavigationBarQuit::OnEscape() {
    engine().Quit();
}

void RegisterNavigationBarQuit(Registry& r) {
    r.Class<NavigationBarQuit>("NavigationBarQuit");
}

}  // namespace rw
