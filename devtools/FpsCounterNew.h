// A frame-rate figure on the interface: one frame's rate, sampled every `_hudRefreshRate`
// seconds, red with a recommendation under 50 frames a second and cyan from 50 up.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Text;

class FpsCounterNew : public Behaviour {
public:
    // Rates from this up need no advice.
    static constexpr int kGoodFps = 50;
    // Relative; see Update.
    static constexpr double kRateNudge = 1e-6;

    Text* _fpsText = nullptr;
    float _hudRefreshRate = 1;  // seconds between samples
    Text* recommendationText = nullptr;
    float _timer = 0;  // unscaled time of the next sample

    void Update() override;
};

// FpsCounterNew's fields and operations, for the snapshot and the script.
void RegisterFpsCounterNew(Registry& registry);

}  // namespace rw
