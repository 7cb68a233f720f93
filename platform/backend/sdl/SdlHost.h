// The desktop platform: an SDL2 window with its GL 3.3 context, its events and pacing, SDL's
// audio device, the saved state in a SQLite file, links through SDL's URL opener.
#pragma once

#include <memory>
#include <string>

#include "platform/Host.h"
#include "platform/backend/sdl/SdlWindow.h"

namespace rw {

class SdlAudio;

class SdlHost : public Host {
public:
    SdlHost();
    ~SdlHost() override;

    // Opens the window and its context; false with a message when there is no display.
    bool Open(const WindowOptions& options, std::string& error);

    bool Poll(Input& input, double dt) override;
    void SetListener(HostListener* listener) override { listener_ = listener; }
    void DrawableSize(int& width, int& height) const override;
    float PixelRatio() const override;
    Graphics graphics() const override { return Graphics::Gl33; }
    void Present() override;
    double Now() const override;
    double NextFrame(int fps) override { return window_.Pace(fps); }
    bool OpenAudio(Mixer& mixer, std::string& error) override;
    void CloseAudio() override;
    bool audioStarted() const override { return audioStarted_; }
    TiltSensorState tiltSensor() const override { return TiltSensorState::Reporting; }
    double tiltSensorSince() const override { return 0; }
    void RequestTiltSensor() override {}
    std::unique_ptr<KeyValueStore> OpenStore(const std::string& folder,
                                             std::string& refusal) override;
    bool OpenUrl(const std::string& url) override;
    bool hidden() const override;
    bool Quit() override { return true; }

private:
    SdlWindow window_;
    std::unique_ptr<SdlAudio> audio_;
    bool audioStarted_ = false;
    HostListener* listener_ = nullptr;
    bool hadFocus_ = false;
    bool wasHidden_ = false;
};

}  // namespace rw
