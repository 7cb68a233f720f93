/*
 * Opens the SDL window, or returns null with a hint about running without a display added to the
 * error.
 */
#include "app/Window.h"

#include "platform/backend/sdl/SdlHost.h"

namespace rw {

std::unique_ptr<Host> OpenWindow(int width, int height, std::string& error) {
    auto window = std::make_unique<SdlHost>();
    WindowOptions options;
    // A zero width keeps both default sizes, whatever the height.
    if (width) {
        options.width = width;
        options.height = height;
    }
    if (!window->Open(options, error)) {
        error += "\nrollway: with no display, run it with --headless (or under xvfb-run)";
        return nullptr;
    }
    return window;
}

}  // namespace rw
