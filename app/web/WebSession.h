// The page's rules for the game: the motion sensor is asked for when the player chooses tilt (or,
// for a player who chose it before, on the first tap of the menu), and when it is refused or
// stays silent the game is switched to on-screen steering through its own operation, with a word
// to the player; a run is paused through the game's own pause when the page is hidden, at once or,
// in the start-up's three seconds, as soon as the run can pause (and so when the phone is turned
// sideways, where the page covers the game); the screen is kept on while a run
// goes; the phone buzzes at a death and a power-up.
#pragma once

#include <functional>

#include "app/RunState.h"
#include "platform/Math.h"

namespace rw {

class Engine;
class Host;
class Registry;

// What the session needs of the page beyond the platform's contract; the page's main fills it in.
struct WebPageCalls {
    // Where the gesture being handled let go, in drawable pixels; false for a key press.
    std::function<bool(Vec2&)> gestureAt;
    std::function<void(const char*)> notice;
    std::function<void(bool)> keepScreenOn;
    std::function<void(int)> vibrate;
    // Whether the page covers the game with its "turn your phone" notice.
    std::function<bool()> sideways;
};

class WebSession {
public:
    // How long a sensor may stay silent, once asked, before on-screen steering takes over.
    static constexpr double kSensorWait = 3.0;
    static constexpr int kDeathBuzz = 200;   // ms
    static constexpr int kPowerUpBuzz = 40;  // ms

    WebSession(Engine& engine, const Registry& registry, Host& host, WebPageCalls page);

    // Inside the handler of a tap, click or key press.
    void OnGesture();
    void OnVisibility(bool hidden);
    // Once a frame, before the engine's.
    void BeforeFrame();

    bool fellBack() const { return fellBack_; }
    bool screenKeptOn() const { return screenOn_; }

private:
    bool TiltChosen() const;
    bool MenuShows() const;
    // Whether the gesture's tap lands on a control that picks tilt steering.
    bool TapChoosesTilt() const;
    RunState Run() const;
    void Call(const char* operation);
    void FallBack();
    void KeepScreenOn(bool on);
    // The player cannot see the run (a hidden page, a phone turned sideways): pause it now, or
    // once the start-up lets it.
    void PauseUnseenRun();
    void BuzzAtChanges();

    Engine& engine_;
    const Registry& registry_;
    Host& host_;
    WebPageCalls page_;
    bool asked_ = false;
    double askedAt_ = 0;
    // Frames begun since the ask: the tap that chose tilt is applied in the first.
    int framesSinceAsked_ = 0;
    bool fellBack_ = false;
    const char* pendingReason_ = nullptr;
    // The page was hidden while the run could not pause yet.
    bool pauseWhenPausable_ = false;
    bool screenOn_ = false;
    bool wasSideways_ = false;
    bool wasDead_ = false;
    bool hadPowerUp_ = false;
};

}  // namespace rw
