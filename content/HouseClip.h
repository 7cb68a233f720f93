// The house provider's rewarded clip as the player sees it: a screen over every other one that
// parades the shop's balls, counts down to the reward, and offers a skip button until the reward
// is earned and a close button after. The provider runs the clock; this only draws it and passes
// the presses back.
#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/render/Components.h"
#include "platform/services/HouseClip.h"

namespace rw {

class GameObject;
class Image;
class Scene;
class Text;
class UiRect;

class HouseClip : public Behaviour, public HouseClipPresenter {
public:
    // Before every other behaviour's Update: the back key, while the clip shows, is the clip's
    // and must not reach the screens beneath it.
    static constexpr int kExecutionOrder = -100;

    // One ball of the parade: its drawing and how it is named and priced.
    struct Slide {
        GameObject* ball = nullptr;
        std::vector<Image*> tinted;  // outline and glow in the ball's colour
        Text* emblem = nullptr;
        const char* name = "";
        int price = 0;
        Color accent;
    };

    GameObject* canvas = nullptr;
    std::vector<Slide> slides;
    Image* halo = nullptr;
    Image* ring = nullptr;
    Image* floorGlow = nullptr;
    Text* nameText = nullptr;
    Text* priceText = nullptr;
    GameObject* coin = nullptr;
    std::vector<Image*> dots;
    Text* countdownText = nullptr;
    Image* progress = nullptr;
    GameObject* skipButton = nullptr;
    GameObject* closeButton = nullptr;

    bool showing = false;
    double secondsLeft = 0;
    bool rewardEarned = false;
    // Seconds since the clip began, for its animation.
    float clock = 0;
    // The ball on show.
    int shownBall = -1;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The clip's two buttons.
    void Skip();
    void Close();

    void Begin(double rewardAfter) override;
    void Progress(double secondsLeft, bool rewardEarned) override;
    void End() override;

private:
    HouseClipStage* Stage() const;
    void Animate();

    double rewardAfter_ = 0;
};

// The clip's screen, hidden until a clip begins, and its presenter on an object of its own.
HouseClip& BuildHouseClip(Scene& scene);

}  // namespace rw
