#include "app/web/WebSession.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/backend/web/WebAudio.h"
#include "platform/backend/web/WebCanvas.h"
#include "platform/store/KeyValueStore.h"
#include "run/Top.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

// A short line over the game, from the page (web/index.html).
// clang-format off
EM_JS(void, rw_web_notice, (const char* text), {
    if (Module["notice"]) Module["notice"](UTF8ToString(text));
});
// clang-format on

namespace rw {

namespace {
bool Shows(const GameObject* object) {
    return object && object->activeInHierarchy();
}
}  // namespace

WebSession::WebSession(Engine& engine, const Registry& registry, WebCanvas& canvas, WebAudio& audio)
    : engine_(engine), registry_(registry), canvas_(canvas), audio_(audio) {}

bool WebSession::TiltChosen() const {
    // A player who never chose steers by tilt: the ball takes a missing key as on.
    KeyValueStore& prefs = engine_.prefs();
    return !prefs.HasKey(prefkeys::kGyroEnabled) || prefs.GetInt(prefkeys::kGyroEnabled) == 1;
}

bool WebSession::IntroOrMenuShows() const {
    const Top* top = engine_.scene().FindObjectOfType<Top>(true);
    if (!top) return false;
    if (Shows(top->introCanvas)) return true;
    return std::any_of(top->canvasMenu.begin(), top->canvasMenu.end(), Shows);
}

bool WebSession::RunPlaying() const {
    const Top* top = engine_.scene().FindObjectOfType<Top>(true);
    return top && top->isGamePlaying && !top->isDead;
}

bool WebSession::RunPausable() const {
    const Top* top = engine_.scene().FindObjectOfType<Top>(true);
    const auto* handler = engine_.scene().FindObjectOfType<CoreButtonHandler>(true);
    return RunPlaying() && handler && !handler->isGamePaused && Shows(top->canvasInGamePause);
}

void WebSession::Call(const char* operation) {
    std::string error = registry_.Call(engine_.scene(), operation, "");
    if (!error.empty()) log::Error(operation, ": ", error);
}

void WebSession::OnGesture() {
    audio_.Start();
    if (asked_ || !TiltChosen() || !IntroOrMenuShows()) return;
    asked_ = true;
    askedAt_ = WebCanvas::Now();
    canvas_.RequestMotionPermission();
}

void WebSession::OnVisibility(bool hidden) {
    if (!hidden) {
        audio_.Resume();
        return;
    }
    audio_.Suspend();
    if (RunPausable()) Call("CoreButtonHandler.InGamePause");
}

void WebSession::BeforeFrame() {
    if (asked_ && !fellBack_ && !pendingReason_) {
        switch (canvas_.motion()) {
            case MotionState::Refused:
                pendingReason_ = "Tilt steering needs the motion sensor";
                break;
            case MotionState::Silent:
                // Listening began at load (or at the permission); a sensor reports at once.
                if (WebCanvas::Now() >= std::max(askedAt_, canvas_.motionSince() + kSensorWait))
                    pendingReason_ = "No motion sensor answered";
                break;
            default:
                break;
        }
    }
    if (pendingReason_) FallBack();
}

void WebSession::FallBack() {
    if (!TiltChosen()) {
        // The player picked on-screen steering meanwhile: nothing to switch, nothing to say.
        pendingReason_ = nullptr;
        fellBack_ = true;
        return;
    }
    const bool running = RunPlaying();
    // The ball reads the setting when a run starts or resumes; in the three seconds of a start
    // the game cannot pause, so the switch waits for its pause control.
    if (running && !RunPausable()) return;
    Call("IntroSettingsScript.ChooseButtons");
    if (running) Call("CoreButtonHandler.InGamePause");
    std::string text = std::string(pendingReason_) + ": steer with the on-screen slider.";
    log::Info("web: ", text);
    rw_web_notice(text.c_str());
    pendingReason_ = nullptr;
    fellBack_ = true;
}

}  // namespace rw
