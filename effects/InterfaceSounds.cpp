/*
 * Detects purchases and speed steps by comparing the present count of owned balls and the ball's
 * speed with the last readings. Start hooks the buttons it finds and takes the first readings,
 * which later presses and frames renew.
 */
#include "effects/InterfaceSounds.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "shop/BallChoseSettings.h"

namespace rw {

void InterfaceSounds::Start() {
    for (Button* button : scene().FindObjectsOfType<Button>(true))
        button->onClickListeners.push_back([this, button] { Pressed(*button); });
    owned_ = Owned();
    speed_ = ball ? ball->timeMultiplierCoef : 0;
}

void InterfaceSounds::Play(const std::string& clip) {
    if (sound && !clip.empty()) sound->PlayOneShot(clip, volume);
}

// Each '1' in the string is one owned ball, so "1101" counts as 3.
int InterfaceSounds::Owned() const {
    if (!shop) return 0;
    return static_cast<int>(
        std::count(shop->purchasedBallsCoder.begin(), shop->purchasedBallsCoder.end(), '1'));
}

void InterfaceSounds::Pressed(const Button& button) {
    // The listeners run after the button's own operation, so a purchase shows as one more ball
    // owned than before the press.
    const int owned = Owned();
    Play(&button == buyButton && owned > owned_ ? buySFX : tapSFX);
    owned_ = owned;
}

void InterfaceSounds::Update() {
    owned_ = Owned();
    if (!ball) return;
    const float speed = ball->timeMultiplierCoef;
    if (ball->isGamePlaying && !ball->isDead && speed > speed_ + 1e-4f) Play(speedUpSFX);
    // Renewed outside a run too, so a change made there does not sound when play begins.
    speed_ = speed;
}

}  // namespace rw
