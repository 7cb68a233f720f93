// The game's window, apart from its entry point: the desktop build opens one (Window.cpp, SDL);
// the headless runner built for Node has none (node/NoWindow.cpp) and shares all the rest.
#pragma once

#include <memory>
#include <string>

namespace rw {

class Host;

// A window of width x height pixels (0 x 0: the default portrait window), or null with a message
// that says what to do instead.
std::unique_ptr<Host> OpenWindow(int width, int height, std::string& error);

}  // namespace rw
