// The desktop audio device: SDL2 pulls 48 kHz stereo float from the mixer on its own thread.
// With no sound server to talk to, it falls back to SDL's "dummy" driver, which pulls at the same
// pace and throws the sound away, so a machine without speakers runs exactly like one with.
#pragma once

#include <cstdint>
#include <string>

namespace rw {

class Mixer;

class SdlAudio {
public:
    explicit SdlAudio(Mixer& mixer) : mixer_(&mixer) {}
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the default output device, or the dummy driver when none opens, and starts pulling.
    // False, with a message, only when even the dummy driver fails; the game then stays silent
    // and the mixer keeps time by itself.
    bool Open(std::string& error);
    // Stops pulling and gives the device back; the mixer keeps time by itself again.
    void Close();

    bool isOpen() const { return device_ != 0; }
    // The SDL driver in use ("pulseaudio", "alsa", "dummy", ...).
    const std::string& driver() const { return driver_; }

private:
    bool OpenDevice(std::string& error);

    Mixer* mixer_;
    std::uint32_t device_ = 0;
    std::string driver_;
    bool ownsSubsystem_ = false;  // SDL_InitSubSystem(SDL_INIT_AUDIO) succeeded
    bool ownsDriver_ = false;     // SDL_AudioInit was called directly and needs SDL_AudioQuit
};

}  // namespace rw
