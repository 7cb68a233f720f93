// The grids the journal keeps time and steering on. The host loop puts every frame step and
// every steering value on them before the simulation sees it, so what a replay holds is exactly
// what the run consumed.
#pragma once

#include <cstdint>

#include "replay/Journal.h"

namespace rw::replay {

// Puts frame steps on the 1/kStepsPerSecond grid within the journal's bounds, carrying what
// rounding leaves over into the next frame so that game time keeps pace with the clock.
class FrameStepGrid {
public:
    // The step's code; its length in seconds is Seconds(code).
    int Code(double seconds);
    static double Seconds(int code) { return static_cast<double>(code) / kStepsPerSecond; }

private:
    double carried_ = 0;
};

// A steering value (slider position or sideways gravity) as a whole number of grid units,
// within +-range.
std::int16_t SteeringCode(float value, float range);
inline float SteeringValue(std::int16_t code) {
    return static_cast<float>(code) / static_cast<float>(kSteeringUnits);
}

}  // namespace rw::replay
