#include "ui/NavigationBarQuit.h"

#include "platform/Engine.h"

namespace rw {

void NavigationBarQuit::OnEscape() {
    engine().Quit();
}

}  // namespace rw
