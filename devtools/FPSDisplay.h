// A frame-time label drawn over everything with the immediate-mode GUI: the smoothed frame time
// and the rate it makes. Off until switched on, and nothing switches it off again.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class FPSDisplay : public Behaviour {
public:
    // Share of the newest frame in the running average.
    static constexpr float kSmoothing = 0.1f;

    float deltaTime = 0;  // seconds, smoothed
    bool isFPSOn = false;
    std::string text;  // what was drawn last

    void Update() override;
    void OnGUI() override;

    void FPSSwitch();

    // "16.7 ms (60 fps)" for a frame time of 1/60 s.
    static std::string Format(float deltaTime);
};

// FPSDisplay's fields and operations, for the snapshot and the script.
void RegisterFPSDisplay(Registry& registry);

}  // namespace rw
