#include "ui/GyroSlider.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

void GyroSlider::StartGyroSettings() {
    if (!gyroSlider) {
        log::Error("the sensitivity slider is not wired");
        return;
    }
    if (listeningTo_ != gyroSlider) {
        // The slider may outlive this object; the reference tells when it has gone.
        gyroSlider->onValueChanged.push_back([this, self = ObjectRef(&gameObject())](float) {
            if (self) SetGyroSensitivity();
        });
        listeningTo_ = gyroSlider;
    }

    // As the ball does: an unusable factor counts as missing, so the slider never stands at a
    // position that is not a number.
    const std::optional<float> factor = prefreads::GyroSensitivity(prefs());
    gyroSlider->SetValue(factor ? std::log(*factor) / std::log(4.0f) : 0.0f);
    SetGyroSensitivity();
}

void GyroSlider::SetGyroSensitivity() {
    if (!gyroSlider) return;
    gyroSensitivity = std::pow(4.0f, gyroSlider->value());
}

void RegisterGyroSlider(Registry& r) {
    r.Class<GyroSlider>("GyroSlider")
        .Operation("StartGyroSettings", &GyroSlider::StartGyroSettings)
        .Operation("SetGyroSensitivity", &GyroSlider::SetGyroSensitivity)
        .Field("gyroSensitivity", &GyroSlider::gyroSensitivity)
        .Computed("sliderValue",
                  [](const GyroSlider& g) { return g.gyroSlider ? g.gyroSlider->value() : 0.0f; });
}

}  // namespace rw
