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
class Registry;
class Text;
class UiRect;

class HouseClip : public Behaviour, public HouseClipPresenter {
public:
    // Before every other behaviour's Update: the back key, while the clip shows, is the clip's
    // and must not reach the screens beneath it.
    static constexpr int kExecutionOrder = -100;

    // Where the parade happens, in reference units from the top centre.
    static constexpr float kStageY = 880;
    static constexpr float kBallSize = 380;
    // Each ball rolls in, bounces twice and rolls out in this many seconds...
    static constexpr float kSlideTime = 1.6f;
    // ...taking this share of it to come in and the same to go.
    static constexpr float kTravelShare = 0.18f;
    static constexpr float kTravel = 720;
    static constexpr float kBounce = 70;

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
    // The texts' colour, the countdown's once the reward is earned, the price's, and the dots'
    // of the balls not on show.
    Color textColor;
    Color earnedColor;
    Color priceColor;
    Color dotColor;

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

// The clip's fields and operations, for the snapshot and the script.
void RegisterHouseClip(Registry& registry);

}  // namespace rw
