#include "platform/backend/sdl/SdlAudio.h"

#include <SDL.h>

#include "platform/Log.h"
#include "platform/audio/Mixer.h"

namespace rw {

namespace {

// 512 frames: about 11 ms at 48 kHz, short enough that a jump is heard with its press.
constexpr int kDeviceFrames = 512;

void SDLCALL Pull(void* user, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(float) * Mixer::kChannels);
    static_cast<Mixer*>(user)->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SdlAudio::~SdlAudio() {
    Close();
}

bool SdlAudio::OpenDevice(std::string& error) {
    SDL_AudioSpec want{};
    want.freq = Mixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::kChannels;
    want.samples = kDeviceFrames;
    want.callback = Pull;
    want.userdata = mixer_;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, the mixer always sees
    // 48 kHz stereo float.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name ? name : "";
    return true;
}

bool SdlAudio::Open(std::string& error) {
    if (device_ != 0) return true;
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        ownsSubsystem_ = true;
        if (!OpenDevice(why)) {
            // The dummy driver replaces the failed one inside the subsystem we hold.
            SDL_AudioQuit();
            if (SDL_AudioInit("dummy") != 0) {
                error = std::string("no audio device (") + why + ") and no dummy driver (" +
                        SDL_GetError() + ")";
                return false;
            }
        }
    } else {
        why = SDL_GetError();
        if (SDL_AudioInit("dummy") != 0) {
            error = std::string("no audio driver (") + why + ") and no dummy driver (" +
                    SDL_GetError() + ")";
            return false;
        }
        ownsDriver_ = true;
    }
    if (device_ == 0) {
        std::string dummyError;
        if (!OpenDevice(dummyError)) {
            error = std::string("no audio device (") + why + ") and the dummy device failed (" +
                    dummyError + ")";
            return false;
        }
        log::Info("no audio device (", why, "); sound goes to the dummy driver");
    }
    // Attached before the first pull, so the mixer never advances on both threads at once.
    mixer_->SetDeviceAttached(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    if (device_ != 0) {
        // Waits for a callback in progress; after this the mixer is the game thread's alone.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        mixer_->SetDeviceAttached(false);
    }
    if (ownsDriver_) SDL_AudioQuit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsDriver_ = ownsSubsystem_ = false;
    driver_.clear();
}

}  // namespace rw
