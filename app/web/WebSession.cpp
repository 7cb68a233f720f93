#include "app/web/WebSession.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/RunState.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "run/Top.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

WebSession::WebSession(Engine& engine, const Registry& registry, Host& host, WebPageCalls page)
    : engine_(engine), registry_(registry), host_(host), page_(std::move(page)) {}

bool WebSession::TiltChosen() const {
    // A player who never chose steers by tilt: the ball takes a missing key as on.
    return prefreads::GyroChosen(engine_.prefs());
}

bool WebSession::MenuShows() const {
    const Top* top = engine_.scene().FindObjectOfType<Top>(true);
    return top && std::any_of(top->canvasMenu.begin(), top->canvasMenu.end(),
                              [](const GameObject* o) { return IsShown(o); });
}

bool WebSession::TapChoosesTilt() const {
    Vec2 at;
    if (!page_.gestureAt(at)) return false;
    const bool tilt = TiltChosen();
    // The game takes the tap in its next frame: what it picks is read from where it lands.
    for (const LaidOutElement& e : engine_.ui().Layout(engine_.scene())) {
        if (!e.screen.Contains(at)) continue;
        const std::string& name = e.object->name();
        if (name == "TiltCard") return true;
        // The intro's last button keeps the choice shown, tilt unless the player picked otherwise.
        if (name == "IntroFinished" && tilt) return true;
        // The settings' switch turns tilt on when it is off.
        if (name == "GyroSwitch" && !tilt) return true;
    }
    return false;
}

RunState WebSession::Run() const {
    return ReadRunState(engine_.scene());
}

void WebSession::Call(const char* operation) {
    std::string error = registry_.Call(engine_.scene(), operation, "");
    if (!error.empty()) log::Error(operation, ": ", error);
}

void WebSession::OnGesture() {
    if (asked_ || Run().pausable) return;
    // A returning player chose tilt before; a new one is asked when choosing it, not earlier.
    if (!(MenuShows() && TiltChosen()) && !TapChoosesTilt()) return;
    asked_ = true;
    askedAt_ = host_.Now();
    framesSinceAsked_ = 0;
    host_.RequestTiltSensor();
}

void WebSession::OnVisibility(bool hidden) {
    if (!hidden) return;
    // A hidden page dims its screen anyway, and the browser drops the lock by itself.
    KeepScreenOn(false);
    PauseUnseenRun();
}

void WebSession::PauseUnseenRun() {
    const RunState run = Run();
    if (run.pausable)
        PauseRun(engine_.scene(), registry_);
    else if (run.playing && !run.paused)
        pauseWhenPausable_ = true;
}

void WebSession::KeepScreenOn(bool on) {
    if (on == screenOn_) return;
    screenOn_ = on;
    page_.keepScreenOn(on);
}

void WebSession::BuzzAtChanges() {
    const Top* top = engine_.scene().FindObjectOfType<Top>(true);
    const bool dead = top && top->isDead;
    const bool powerUp = top && (top->isMagnetOn || top->isSlowdownOn);
    // The player's VIBRATION setting, read at the moment of the buzz so a switch counts at once.
    const bool death = dead && !wasDead_;
    const bool pickUp = !death && powerUp && !hadPowerUp_ && !dead;
    if ((death || pickUp) && prefreads::VibrationOn(engine_.prefs()))
        page_.vibrate(death ? kDeathBuzz : kPowerUpBuzz);
    wasDead_ = dead;
    hadPowerUp_ = powerUp;
}

void WebSession::BeforeFrame() {
    // A phone turned sideways covers the game with the page's notice.
    const bool sideways = page_.sideways();
    if (sideways && !wasSideways_) PauseUnseenRun();
    wasSideways_ = sideways;
    if (pauseWhenPausable_) {
        const RunState run = Run();
        if (!run.playing || run.paused) {
            pauseWhenPausable_ = false;
        } else if (run.pausable) {
            pauseWhenPausable_ = false;
            PauseRun(engine_.scene(), registry_);
        }
    }
    const RunState run = Run();
    KeepScreenOn(run.playing && !run.paused && !host_.hidden());
    BuzzAtChanges();

    if (asked_ && !fellBack_ && !pendingReason_) {
        switch (host_.tiltSensor()) {
            case TiltSensorState::Refused:
                pendingReason_ = "Tilt steering needs the motion sensor";
                break;
            case TiltSensorState::Silent:
                // Listening began at load (or at the permission); a sensor reports at once.
                if (host_.Now() >= std::max(askedAt_, host_.tiltSensorSince() + kSensorWait))
                    pendingReason_ = "No motion sensor answered";
                break;
            default:
                break;
        }
    }
    // A refusal can come before the game has applied the tap that chose tilt; switching then
    // would be undone by that tap.
    if (framesSinceAsked_ < 2) ++framesSinceAsked_;
    if (pendingReason_ && framesSinceAsked_ >= 2) FallBack();
}

void WebSession::FallBack() {
    if (!TiltChosen()) {
        // The player picked on-screen steering meanwhile: nothing to switch, nothing to say.
        pendingReason_ = nullptr;
        fellBack_ = true;
        return;
    }
    const RunState run = Run();
    // The ball reads the setting when a run starts or resumes; in the three seconds of a start
    // the game cannot pause, so the switch waits for its pause control.
    if (run.playing && !run.pausable) return;
    Call("IntroSettingsScript.ChooseButtons");
    if (run.playing) PauseRun(engine_.scene(), registry_);
    std::string text = std::string(pendingReason_) + ": steer with the on-screen slider.";
    log::Info("web: ", text);
    page_.notice(text.c_str());
    pendingReason_ = nullptr;
    fellBack_ = true;
}

}  // namespace rw
