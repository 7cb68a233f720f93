// Apart from OpenStore.cpp, so the builds without SQLite (the headless runner under Node) know
// the folder too.
#include <cstdlib>

#include "platform/store/OpenStore.h"

namespace rw {

namespace fs = std::filesystem;

fs::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "rollway";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "rollway";
    return {};
}

}  // namespace rw
