#include "replay/Quantize.h"

#include <algorithm>
#include <cmath>

namespace rw::replay {

int FrameStepGrid::Code(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    const double wanted = seconds * kStepsPerSecond + carried_;
    const int code = std::clamp(static_cast<int>(std::lround(std::min(wanted, 1e6))),
                                kShortestFrame, kLongestFrame);
    // A stall's lost time stays lost (the engine would clamp it anyway), and so does a burst's
    // extra: only rounding is carried.
    carried_ = std::clamp(wanted - code, -0.5, 0.5);
    return code;
}

std::int16_t SteeringCode(float value, float range) {
    if (!std::isfinite(value)) value = 0;
    const float limit = range * static_cast<float>(kSteeringUnits);
    const float units = std::clamp(value * static_cast<float>(kSteeringUnits), -limit, limit);
    return static_cast<std::int16_t>(std::lround(units));
}

}  // namespace rw::replay
