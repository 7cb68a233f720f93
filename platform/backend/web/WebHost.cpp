#include "platform/backend/web/WebHost.h"

#include <emscripten/emscripten.h>

#include "platform/backend/web/LocalStorageStore.h"
#include "platform/backend/web/WebAudio.h"

// Tells the page that the game drew its first frame, so it takes its loading bar away.
// clang-format off
EM_JS(void, rw_web_first_frame, (), {
    if (typeof performance !== "undefined" && performance.mark)
        performance.mark("rollway-first-frame");
    if (Module["firstFrame"]) Module["firstFrame"]();
});
// clang-format on

namespace rw {

namespace {
// Longer than this between two animation frames is a hidden page or a stall.
constexpr double kLongestFrame = 0.25;
}  // namespace

WebHost::WebHost() = default;
WebHost::~WebHost() = default;

bool WebHost::Open(const char* selector, Input& input, std::string& error) {
    if (!canvas_.Open(selector, input, error)) return false;
    // A gesture is where a browser lets a page start its sound; a hidden page makes none.
    canvas_.onGesture = [this] {
        if (audio_) audio_->Start();
        if (listener_) listener_->OnGesture();
    };
    canvas_.onVisibility = [this](bool hidden) {
        restartClock_ = true;
        if (audio_) {
            if (hidden)
                audio_->Suspend();
            else
                audio_->Resume();
        }
        if (listener_) listener_->OnVisibility(hidden);
    };
    return true;
}

bool WebHost::Poll(Input&, double) {
    // The canvas's callbacks queued the events as the browser ran them, between two frames.
    canvas_.Poll();
    return true;
}

void WebHost::DrawableSize(int& width, int& height) const {
    width = canvas_.width();
    height = canvas_.height();
}

void WebHost::Present() {
    if (drewFirst_) return;
    drewFirst_ = true;
    rw_web_first_frame();
}

double WebHost::NextFrame(int fps) {
    const double now = WebCanvas::Now();
    double dt = now - last_;
    last_ = now;
    if (restartClock_ || dt <= 0 || dt > kLongestFrame) dt = 1.0 / (fps > 0 ? fps : 60);
    restartClock_ = false;
    return dt;
}

bool WebHost::OpenAudio(Mixer& mixer, std::string& error) {
    // Browsers let a page make sound only after a gesture: the first one starts it; until then
    // the mixer keeps time by itself.
    if (!audio_) audio_ = std::make_unique<WebAudio>(mixer);
    return true;
}

bool WebHost::audioStarted() const {
    return audio_ && audio_->started();
}

void WebHost::CloseAudio() {
    if (audio_) audio_->Suspend();
}

std::unique_ptr<KeyValueStore> WebHost::OpenStore(const std::string&, std::string&) {
    return std::make_unique<LocalStorageStore>();
}

}  // namespace rw
