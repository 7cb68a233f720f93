/*
 * Makes OpenWindow fail every time, with a message that points to --headless.
 */
#include "app/Window.h"

#include "platform/Host.h"

namespace rw {

std::unique_ptr<Host> OpenWindow(int, int, std::string& error) {
    error = "this build has no window (it runs under Node): run it with --headless";
    return nullptr;
}

}  // namespace rw
