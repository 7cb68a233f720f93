// The platform of tests, bots and the headless runner: no window and nothing drawn, a clock
// that moves exactly 1/60 s a frame (so a run is the same on any machine, however loaded), a
// null audio device (the mixer advances its own playback by each frame's time, so what would be
// heard stays in step), and no browser (addresses asked for are kept for a test to read). Where
// a picture is asked for, an offscreen GL context (SDL's offscreen driver: no display needed).
//
// Two builds: the desktop's (HeadlessDesktop.cpp: the picture, and saved state in SQLite) and
// the one that runs under Node (HeadlessNode.cpp: no GL, and saved state in memory only), which
// checks that the simulation gives the browser's results.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace rw {

class HeadlessHost : public Host {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    HeadlessHost();
    ~HeadlessHost() override;

    // Makes a GL 3.3 context drawing into width x height pixels that nobody sees; false with a
    // message when the machine has no GL.
    bool OpenOffscreen(int width, int height, std::string& error);

    bool Poll(Input& input, double dt) override { return true; }
    void SetListener(HostListener* listener) override { listener_ = listener; }
    void DrawableSize(int& width, int& height) const override;
    float PixelRatio() const override { return 1; }
    Graphics graphics() const override { return offscreen_ ? Graphics::Gl33 : Graphics::None; }
    void Present() override { ++presented_; }
    // The fixed clock: frames so far times 1/60 s.
    double Now() const override { return static_cast<double>(frames_) * frame_; }
    // Another fixed frame length (a test of other frame rates).
    void SetFrameStep(double seconds) { frame_ = seconds; }
    // Never waits: the next frame is due at once and is 1/60 s long whatever fps asks.
    double NextFrame(int fps) override;
    bool OpenAudio(Mixer& mixer, std::string& error) override;
    void CloseAudio() override {}
    // The null device: the mixer keeps time by itself, nothing pulls.
    bool audioStarted() const override { return false; }
    TiltSensorState tiltSensor() const override { return TiltSensorState::Reporting; }
    double tiltSensorSince() const override { return 0; }
    void RequestTiltSensor() override {}
    std::unique_ptr<KeyValueStore> OpenStore(const std::string& folder,
                                             std::string& refusal) override;
    // Logs and keeps the address; there is no browser to open it in, so always false.
    bool OpenUrl(const std::string& url) override;
    bool hidden() const override { return hidden_; }
    // As if the player hid the game or showed it again: the listener hears of it at once.
    void SetHidden(bool hidden) {
        if (hidden == hidden_) return;
        hidden_ = hidden;
        if (listener_) listener_->OnVisibility(hidden);
    }
    bool Quit() override { return true; }

    std::int64_t framesPresented() const { return presented_; }
    const std::vector<std::string>& urlsAsked() const { return urls_; }

private:
    // The picture's GL context, where the build has one.
    struct Offscreen;
    struct OffscreenEnd {
        void operator()(Offscreen* offscreen) const;
    };
    std::unique_ptr<Offscreen, OffscreenEnd> offscreen_;
    std::int64_t frames_ = 0;
    double frame_ = kFrame;
    std::int64_t presented_ = 0;
    std::vector<std::string> urls_;
    HostListener* listener_ = nullptr;
    bool hidden_ = false;
};

}  // namespace rw
