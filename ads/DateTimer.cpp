/*
 * Decides at Start, from one stored preference, whether the rainbow mode is on, and sets the
 * label, button, animation and watch images to match. After that Update only repeats the on state;
 * the offer's return is drawn by Start alone. When a run is earned, the caller turns the flag on,
 * stores 1 and then calls AdFreeTrackWatched, so the Start that follows the reload finds the
 * stored 1.
 */
#include "ads/DateTimer.h"

#include <cstdint>
#include <variant>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"
#include "ui/SceneNumbers.h"

namespace rw {

void DateTimer::Start() {
    KeyValueStore& store = prefs();
    if (!store.HasKey(prefkeys::kNeonRainbow)) {
        // A first launch gets the mode for its first run.
        store.SetInt(prefkeys::kNeonRainbow, 1);
        isRainbowOn = true;
    } else if (const std::optional<std::int32_t> value =
                   prefreads::Int(store, prefkeys::kNeonRainbow);
               value == 1) {
        isRainbowOn = true;
    } else if (value == 0) {
        isRainbowOn = false;
    } else {
        // Reached when the stored number is neither 0 nor 1, or when the read gives no number,
        // since an empty optional equals neither. isRainbowOn then keeps the value it already had.
        log::Info("error");
    }

    if (isRainbowOn) {
        if (text) text->text = "ACTIVE";
        if (_button) _button->interactable = false;
        if (_animation) _animation->SetEnabled(false);
    } else {
        if (text) text->text = "";
        if (_animation) _animation->SetEnabled(true);
        if (_button) _button->interactable = true;
    }
    for (Image* image : watchAdImages)
        if (image) image->gameObject().SetActive(!isRainbowOn);
}

void DateTimer::Update() {
    // IsRainbowOn sets only the flag, so the label and button catch up here on the next frame. The
    // animation and the watch images are not touched until a Start.
    if (isRainbowOn && text) {
        text->text = "ACTIVE";
        if (_button) _button->interactable = false;
    }
}

void DateTimer::AdFreeTrackWatched() {
    if (_button) _button->interactable = false;
    engine().LoadScene(scene_numbers::kGame);
}

void DateTimer::IsRainbowOn(bool _isRainbowOn) {
    isRainbowOn = _isRainbowOn;
}

void DateTimer::GetAdAvailibilityColor(bool) {
    // The same whatever the answer: the manager's overlay dims an offer that cannot be taken.
    ArrangeColors();
}

void DateTimer::ArrangeColors() {
    for (Image* image : trackImage)
        if (image) image->color = {1, 1, 1, 1};
}

void RegisterDateTimer(Registry& r) {
    r.Class<DateTimer>("DateTimer")
        .Operation("AdFreeTrackWatched", &DateTimer::AdFreeTrackWatched)
        .Field("isRainbowOn", &DateTimer::isRainbowOn)
        .Computed("text", [](const DateTimer& d) { return d.text ? d.text->text : std::string(); })
        .Computed("buttonInteractable",
                  [](const DateTimer& d) { return d._button && d._button->interactable; })
        .Computed("animation",
                  [](const DateTimer& d) { return d._animation && d._animation->enabled(); })
        .Computed("watchAdImages", [](const DateTimer& d) {
            // True only when both images are shown; one alone reads as false.
            return IsShown(d.watchAdImages[0]) && IsShown(d.watchAdImages[1]);
        });
}

}  // namespace rw
