// The browser page as the platform: its canvas with a WebGL2 context, its events (through
// WebCanvas), Web Audio once the player has touched the page, localStorage for the saved state,
// new tabs for links. The browser paces the frames (one per display refresh) and the page can
// neither close itself nor run while hidden.
#pragma once

#include <memory>
#include <string>

#include "platform/Host.h"
#include "platform/backend/web/WebCanvas.h"

namespace rw {

class WebAudio;

class WebHost : public Host {
public:
    WebHost();
    ~WebHost() override;

    // Makes the context on the canvas that selector names and starts listening into input;
    // false with a message when the browser cannot.
    bool Open(const char* selector, Input& input, std::string& error);

    bool Poll(Input& input, double dt) override;
    void SetListener(HostListener* listener) override { listener_ = listener; }
    void DrawableSize(int& width, int& height) const override;
    float PixelRatio() const override { return canvas_.pixelRatio(); }
    Graphics graphics() const override { return Graphics::Gles3; }
    // The browser shows the frame when the animation-frame callback returns; the first one also
    // tells the page to take its loading bar away.
    void Present() override;
    double Now() const override { return WebCanvas::Now(); }
    // The time since the last animation frame; a frame after the page was hidden (or a stall)
    // counts as one frame at fps, not as a stretch of game time.
    double NextFrame(int fps) override;
    bool GlWorkAfterFrame() const override { return true; }
    bool OpenAudio(Mixer& mixer, std::string& error) override;
    // The browser pulls between frames on the page's one thread, so nothing can pull once the
    // context is suspended.
    void CloseAudio() override;
    bool audioStarted() const override;
    TiltSensorState tiltSensor() const override { return canvas_.motion(); }
    double tiltSensorSince() const override { return canvas_.motionSince(); }
    void RequestTiltSensor() override { canvas_.RequestMotionPermission(); }
    bool gestureAt(Vec2& at) const { return canvas_.gestureAt(at); }
    std::unique_ptr<KeyValueStore> OpenStore(const std::string& folder,
                                             std::string& refusal) override;
    bool OpenUrl(const std::string& url) override { return WebCanvas::OpenUrl(url); }
    bool hidden() const override { return canvas_.hidden(); }
    bool Quit() override { return false; }

private:
    WebCanvas canvas_;
    std::unique_ptr<WebAudio> audio_;
    HostListener* listener_ = nullptr;
    double last_ = 0;
    bool restartClock_ = true;
    bool drewFirst_ = false;
};

}  // namespace rw
