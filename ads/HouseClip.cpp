/*
 * Registers itself as the presenter of the ad service's clip stage and is then driven by its
 * calls: Begin resets the state and opens the canvas, Progress redraws the countdown, bar and
 * buttons, and End hides the canvas. In between, Update advances a separate animation clock, and
 * Animate derives the whole picture from it. Skip and Close hide nothing themselves; they only ask
 * the stage, and it is End that clears showing.
 */
#include "ads/HouseClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace rw {

namespace {

constexpr Vec2 kTop{0.5f, 0};

// Fast at first, then settling: halfway through the time, 0.875 of the way is done. EaseIn is the
// reverse, with 0.125 done at the half.
float EaseOut(float t) {
    return 1 - (1 - t) * (1 - t) * (1 - t);
}
float EaseIn(float t) {
    return t * t * t;
}

void Place(GameObject& o, Vec2 center, Vec2 size) {
    o.GetComponent<UiRect>()->Place(kTop, center, size);
}
}  // namespace

HouseClipStage* HouseClip::Stage() const {
    HouseClipStage* stage = HouseClipStageOf(engine().ads());
    // Null unless this object is the current presenter, so a clip screen that another has replaced
    // can neither press the stage's buttons nor unregister its successor in OnDestroy.
    return stage && stage->presenter() == this ? stage : nullptr;
}

void HouseClip::Awake() {
    // Looks the stage up directly, because Stage() gives null until this object is the presenter.
    if (HouseClipStage* stage = HouseClipStageOf(engine().ads())) stage->SetPresenter(this);
}

void HouseClip::OnDestroy() {
    if (HouseClipStage* stage = Stage()) stage->SetPresenter(nullptr);
}

void HouseClip::Skip() {
    if (HouseClipStage* stage = Stage()) stage->Skip();
}

void HouseClip::Close() {
    if (HouseClipStage* stage = Stage()) stage->Close();
}

void HouseClip::Begin(double rewardAfter) {
    rewardAfter_ = rewardAfter;
    showing = true;
    rewardEarned = false;
    secondsLeft = rewardAfter;
    clock = 0;
    // Matches no slide, so the first Animate is sure to switch the balls on and off.
    shownBall = -1;
    if (canvas) canvas->SetActive(true);
    // A focus left on a button under the clip would still take Enter.
    engine().ui().SetFocus(nullptr);
    // Draws the opening pose at clock 0 now, rather than leaving the last clip's picture up until
    // the next Update.
    Animate();
}

void HouseClip::Progress(double left, bool earned) {
    secondsLeft = left;
    rewardEarned = earned;
    if (countdownText) {
        if (earned) {
            countdownText->text = "REWARD EARNED ✓";
            countdownText->color = earnedColor;
        } else {
            // Rounded up, so 4.2 seconds left reads as 5 and the text does not reach 0 while time
            // remains.
            countdownText->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(left)));
            countdownText->color = textColor;
        }
    }
    // The bar shows the share already waited: with a reward after 15 seconds and 6 left it is 1 -
    // 6/15 = 0.6. A wait of zero gives a full bar instead of a division by zero.
    if (progress)
        progress->fillAmount =
            rewardAfter_ > 0 ? std::clamp(static_cast<float>(1 - left / rewardAfter_), 0.0f, 1.0f)
                             : 1.0f;
    if (skipButton) skipButton->SetActive(!earned);
    if (closeButton) closeButton->SetActive(earned);
}

void HouseClip::End() {
    showing = false;
    if (canvas) canvas->SetActive(false);
}

void HouseClip::Update() {
    if (!showing) return;
    Input& in = input();
    if (in.GetKeyDown(Key::Escape)) {
        // The back key is the clip's visible button.
        in.ConsumeKeyDown(Key::Escape);
        if (rewardEarned)
            Close();
        else
            Skip();
        // The press may have led the stage to call End already, and then there is nothing left to
        // animate.
        if (!showing) return;
    }
    clock += time().deltaTime;
    Animate();
}

void HouseClip::Animate() {
    // Also keeps the remainder by count below from dividing by zero.
    if (slides.empty()) return;
    const auto count = static_cast<int>(slides.size());
    // step counts whole slides and p is the share of the current one. At clock 4.0, 4.0 / 1.6 =
    // 2.5 gives step 2 and p 0.5; with three slides that is number (1 + 2) % 3 = 0, the last of
    // the round.
    const int step = static_cast<int>(clock / kSlideTime);
    const float p = clock / kSlideTime - static_cast<float>(step);
    // The parade starts with the first ball for sale; the one every player has comes last.
    const int number = (1 + step) % count;
    if (number != shownBall) {
        for (int k = 0; k < count; ++k)
            slides[static_cast<std::size_t>(k)].ball->SetActive(k == number);
        shownBall = number;
    }
    const Slide& s = slides[static_cast<std::size_t>(number)];

    float x = 0, y = 0, alpha = 1;
    if (p < kTravelShare) {
        float e = p / kTravelShare;
        // Comes in from the right while fading in: halfway through the entry x is 720 * (1 -
        // 0.875) = 90 and alpha is 0.5.
        x = kTravel * (1 - EaseOut(e));
        alpha = e;
    } else if (p > 1 - kTravelShare) {
        float e = (p - (1 - kTravelShare)) / kTravelShare;
        x = -kTravel * EaseIn(e);
        alpha = 1 - e;
    } else {
        // hold runs from 0 to 1 over the middle of the slide, and the absolute sine of a full turn
        // makes two arches. At hold 0.25 y is -70, the top of the first bounce, since y grows
        // downwards; at 0.5 the ball is back at 0.
        float hold = (p - kTravelShare) / (1 - 2 * kTravelShare);
        y = -kBounce * std::abs(std::sin(hold * 2 * std::numbers::pi_v<float>));
    }
    // Every slide must have its ball and emblem set, as they are used without the null checks that
    // the shared widgets below get.
    Place(*s.ball, {x, kStageY + y}, {kBallSize, kBallSize});
    for (Image* im : s.tinted) im->color = WithAlpha(textColor, alpha);
    s.emblem->color = WithAlpha(s.accent, alpha);
    s.emblem->glowColor = WithAlpha(s.accent, 0.8f * alpha);

    // Swings between 0 and 1, so the ring's glow stays between 0.35 and 0.70 of full strength.
    const float pulse = 0.5f + 0.5f * std::sin(clock * 5);
    if (ring) {
        ring->outlineColor = s.accent;
        ring->glowColor = WithAlpha(s.accent, 0.35f + 0.35f * pulse);
    }
    if (halo) {
        halo->picture = WithAlpha(s.accent, 0.06f);
        halo->glowColor = WithAlpha(s.accent, 0.12f + 0.08f * pulse);
    }
    if (floorGlow) {
        // The floor lights up as the ball comes down to it.
        float near = 1 + y / kBounce;
        floorGlow->color = WithAlpha(s.accent, alpha * (0.25f + 0.55f * near));
        floorGlow->glowColor = WithAlpha(s.accent, 0.6f);
        Place(floorGlow->gameObject(), {x, kStageY + kBallSize / 2 + 40},
              {kBallSize * (0.5f + 0.2f * near), 22});
    }
    if (nameText) {
        nameText->text = s.name;
        nameText->color = WithAlpha(textColor, alpha);
        nameText->glowColor = WithAlpha(s.accent, 0.9f * alpha);
    }
    if (priceText) {
        priceText->text = s.price > 0 ? std::to_string(s.price) : "FREE";
        priceText->color = WithAlpha(priceColor, alpha);
    }
    if (coin) coin->SetActive(s.price > 0);
    // Dot k stands for slide k, so dots must be in the order of slides.
    for (std::size_t k = 0; k < dots.size(); ++k) {
        bool on = static_cast<int>(k) == number;
        dots[k]->color = on ? s.accent : WithAlpha(dotColor, 0.5f);
        dots[k]->glowColor = WithAlpha(s.accent, on ? 0.8f : 0);
    }
}

void RegisterHouseClip(Registry& r) {
    r.Class<HouseClip>("HouseClip")
        .Operation("Skip", &HouseClip::Skip)
        .Operation("Close", &HouseClip::Close)
        .Field("showing", &HouseClip::showing)
        .Field("secondsLeft", &HouseClip::secondsLeft)
        .Field("rewardEarned", &HouseClip::rewardEarned)
        .Field("shownBall", &HouseClip::shownBall)
        .Computed("countdown",
                  [](const HouseClip& c) {
                      return c.countdownText ? c.countdownText->text : std::string();
                  })
        .Computed("skipButton", [](const HouseClip& c) { return IsShown(c.skipButton); })
        .Computed("closeButton", [](const HouseClip& c) { return IsShown(c.closeButton); });
}

}  // namespace rw
