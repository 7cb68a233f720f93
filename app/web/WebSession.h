// The page's rules for the game: the motion sensor is
// asked for on the first tap of the intro or the menu, and when it is refused or stays silent the
// game is switched to on-screen steering through its own operation, with a word to the player;
// a run is paused through the game's own pause when the page is hidden.
#pragma once

namespace rw {

class Engine;
class Host;
class Registry;

class WebSession {
public:
    // How long a sensor may stay silent, once asked, before on-screen steering takes over.
    static constexpr double kSensorWait = 3.0;

    WebSession(Engine& engine, const Registry& registry, Host& host);

    // Inside the handler of a tap, click or key press.
    void OnGesture();
    void OnVisibility(bool hidden);
    // Once a frame, before the engine's.
    void BeforeFrame();

    bool fellBack() const { return fellBack_; }

private:
    bool TiltChosen() const;
    bool IntroOrMenuShows() const;
    bool RunPlaying() const;
    // The run is going and the game's pause control shows, so the game itself would pause now.
    bool RunPausable() const;
    void Call(const char* operation);
    void FallBack();

    Engine& engine_;
    const Registry& registry_;
    Host& host_;
    bool asked_ = false;
    double askedAt_ = 0;
    bool fellBack_ = false;
    const char* pendingReason_ = nullptr;
};

}  // namespace rw
