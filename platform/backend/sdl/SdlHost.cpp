#include "platform/backend/sdl/SdlHost.h"

#include <SDL.h>

#include "platform/backend/sdl/SdlAudio.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/OpenStore.h"

namespace rw {

SdlHost::SdlHost() = default;

// The audio device stops pulling before the window (and SDL with it) goes.
SdlHost::~SdlHost() {
    audio_.reset();
}

bool SdlHost::Open(const WindowOptions& options, std::string& error) {
    return window_.Open(options, error);
}

bool SdlHost::Poll(Input& input, double dt) {
    const bool open = window_.Poll(input, dt);
    // Another window in front turns the player away as much as a minimised one; focus counts
    // only once the window has had it (without a window manager it may never get it).
    const bool focused = window_.focused();
    hadFocus_ = hadFocus_ || focused;
    const bool now = hidden() || (hadFocus_ && !focused);
    if (now != wasHidden_) {
        wasHidden_ = now;
        if (listener_) listener_->OnVisibility(now);
    }
    return open;
}

void SdlHost::DrawableSize(int& width, int& height) const {
    window_.DrawableSize(width, height);
}

float SdlHost::PixelRatio() const {
    return window_.PixelRatio();
}

void SdlHost::Present() {
    window_.Swap();
}

double SdlHost::Now() const {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

bool SdlHost::OpenAudio(Mixer& mixer, std::string& error) {
    if (audio_) return true;
    audio_ = std::make_unique<SdlAudio>(mixer);
    audioStarted_ = audio_->Open(error);
    return audioStarted_;
}

void SdlHost::CloseAudio() {
    audio_.reset();
    audioStarted_ = false;
}

std::unique_ptr<KeyValueStore> SdlHost::OpenStore(const std::string& folder, std::string& refusal) {
    if (folder.empty()) return std::make_unique<MemoryStore>();
    GameStore opened = OpenGameStore(folder);
    refusal = std::move(opened.refusal);
    return std::move(opened.store);
}

bool SdlHost::OpenUrl(const std::string& url) {
    // SDL starts the player's browser without a shell.
    return SDL_OpenURL(url.c_str()) == 0;
}

bool SdlHost::hidden() const {
    return window_.minimized() || !window_.shown();
}

}  // namespace rw
