// The headless runner under Node: the browser build's compiler and C library, no GL, and no
// SQLite, so saved state lives in memory only.
#include "platform/backend/headless/HeadlessHost.h"
#include "platform/store/MemoryStore.h"

namespace rw {

struct HeadlessHost::Offscreen {};

void HeadlessHost::OffscreenEnd::operator()(Offscreen* offscreen) const {
    delete offscreen;
}

bool HeadlessHost::OpenOffscreen(int, int, std::string& error) {
    error = "this build draws nothing (it runs under Node): take pictures with the desktop build";
    return false;
}

void HeadlessHost::DrawableSize(int& width, int& height) const {
    width = height = 0;
}

std::unique_ptr<KeyValueStore> HeadlessHost::OpenStore(const std::string& folder,
                                                       std::string& refusal) {
    if (!folder.empty()) {
        refusal = "this build keeps no saved state (it runs under Node): run it with --no-save";
        return nullptr;
    }
    return std::make_unique<MemoryStore>();
}

}  // namespace rw
