// The desktop's headless parts: a picture through SDL's offscreen driver, saved state in SQLite.
#include <SDL.h>

#include "platform/backend/headless/HeadlessHost.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"

namespace rw {

struct HeadlessHost::Offscreen {
    SdlWindow window;
};

// HeadlessHost.h leaves Offscreen incomplete, so the delete sits here, where the type is whole and
// its window's destructor can run.
void HeadlessHost::OffscreenEnd::operator()(Offscreen* offscreen) const {
    delete offscreen;
}

bool HeadlessHost::OpenOffscreen(int width, int height, std::string& error) {
    // SDL picks its video driver while the video system starts, so the hint has to be set before
    // Open.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    std::unique_ptr<Offscreen, OffscreenEnd> made(new Offscreen);
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    // On failure the half-opened window goes with made and offscreen_ stays as it was, so
    // graphics() does not report a context that never came up.
    if (!made->window.Open(options, error)) return false;
    offscreen_ = std::move(made);
    return true;
}

void HeadlessHost::DrawableSize(int& width, int& height) const {
    // Without a picture the answer stays 0 x 0.
    width = height = 0;
    if (offscreen_) offscreen_->window.DrawableSize(width, height);
}

std::unique_ptr<KeyValueStore> HeadlessHost::OpenStore(const std::string& folder,
                                                       std::string& refusal) {
    if (folder.empty()) return std::make_unique<MemoryStore>();
    GameStore opened = OpenGameStore(folder);
    refusal = std::move(opened.refusal);
    return std::move(opened.store);
}

}  // namespace rw
