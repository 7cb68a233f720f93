// The tilt sensitivity slider of the settings screen: its position p stands for the factor 4^p.
// Moving it changes only the factor in memory; GyroSaver stores it.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Slider;

class GyroSlider : public Behaviour {
public:
    Slider* gyroSlider = nullptr;
    float gyroSensitivity = 1;  // the factor the slider's position stands for

    // Each opening of the settings screen: listen to the slider, put it where the stored factor
    // says.
    void StartGyroSettings();
    void SetGyroSensitivity();
    float GetGyroSensitivity() const { return gyroSensitivity; }

private:
    // The slider already told about us; the screen is opened many times and must not add a
    // listener each time.
    Slider* listeningTo_ = nullptr;
};

// GyroSlider's fields and operations, for the snapshot and the script.
void RegisterGyroSlider(Registry& registry);

}  // namespace rw
