/*
 * Counts time up from zero and shows it as a filling ring. StartCountdown resets the counter and
 * shows the parts, Update advances it, and StopCountdown hides everything again, whether called
 * from outside or by Update when the time is up. No callback reports the end; isCountdown turning
 * false is the only sign of it.
 */
#include "ads/ReviveCountDown.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/Widgets.h"

namespace rw {

namespace {

void Show(Image* image, bool shown) {
    if (image) image->gameObject().SetActive(shown);
}

}  // namespace

void ReviveCountDown::ShowParts(bool shown) {
    // Takes at most the first two images; a shorter list is fine, and Show skips null entries.
    for (std::size_t k = 0; k < 2 && k < blockImages.size(); ++k) Show(blockImages[k], shown);
    if (againText) againText->SetActive(shown);
    Show(countdownImage, shown);
}

void ReviveCountDown::StartCountdown() {
    // Starting again during a countdown restarts it from zero.
    counter = 0;
    isCountdown = true;
    ShowParts(true);
}

void ReviveCountDown::StopCountdown() {
    counter = 0;
    isCountdown = false;
    ShowParts(false);
}

void ReviveCountDown::Update() {
    if (!isCountdown) return;
    counter += time().deltaTime;
    // A countdown of no length is over at once: a full ring, never a division by zero.
    float share = countTime > 0 ? std::clamp(counter / countTime, 0.0f, 1.0f) : 1.0f;
    // Drawn before the end is tested, so the ring is set to full on the frame that finishes. With
    // a countTime of 5 and a counter of 2 the fill is 0.4.
    if (countdownImage) countdownImage->fillAmount = share;
    // Compares the unclamped counter, so a countTime of zero ends on the first Update.
    if (counter >= countTime) {
        isCountdown = false;
        StopCountdown();
    }
}

void RegisterReviveCountDown(Registry& r) {
    r.Class<ReviveCountDown>("ReviveCountDown")
        .Operation("StartCountdown", &ReviveCountDown::StartCountdown)
        .Operation("StopCountdown", &ReviveCountDown::StopCountdown)
        .Field("isCountdown", &ReviveCountDown::isCountdown)
        .Field("counter", &ReviveCountDown::counter)
        .Field("countTime", &ReviveCountDown::countTime)
        .Computed("fill",
                  [](const ReviveCountDown& c) {
                      return c.countdownImage ? c.countdownImage->fillAmount : 0.0f;
                  })
        .Computed("countdownImage",
                  [](const ReviveCountDown& c) { return IsShown(c.countdownImage); })
        .Computed("againText", [](const ReviveCountDown& c) { return IsShown(c.againText); });
}

}  // namespace rw
