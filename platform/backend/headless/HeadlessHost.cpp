#include "platform/backend/headless/HeadlessHost.h"

#include <SDL.h>

#include "platform/Log.h"
#include "platform/audio/Mixer.h"
#include "platform/backend/sdl/SdlWindow.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"

namespace rw {

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

bool HeadlessHost::OpenOffscreen(int width, int height, std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    auto window = std::make_unique<SdlWindow>();
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    if (!window->Open(options, error)) return false;
    offscreen_ = std::move(window);
    return true;
}

void HeadlessHost::DrawableSize(int& width, int& height) const {
    width = height = 0;
    if (offscreen_) offscreen_->DrawableSize(width, height);
}

double HeadlessHost::NextFrame(int) {
    ++frames_;
    return frame_;
}

bool HeadlessHost::OpenAudio(Mixer& mixer, std::string&) {
    // Nothing pulls: with no device attached the mixer moves its sources on by each frame's time
    // itself, exactly as a device pulling in step would.
    mixer.SetDeviceAttached(false);
    return true;
}

std::unique_ptr<KeyValueStore> HeadlessHost::OpenStore(const std::string& folder,
                                                       std::string& refusal) {
    if (folder.empty()) return std::make_unique<MemoryStore>();
    GameStore opened = OpenGameStore(folder);
    refusal = std::move(opened.refusal);
    return std::move(opened.store);
}

bool HeadlessHost::OpenUrl(const std::string& url) {
    log::Info("no browser to open ", url);
    urls_.push_back(url);
    return false;
}

}  // namespace rw
