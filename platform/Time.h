// The clocks the game reads. Game time and unscaled time advance together: the game never changes
// the speed of time, but the two stay apart so code says which one it means.
#pragma once

#include <cstdint>

namespace rw {

struct Time {
    // Length of the current step: the frame's step, or the fixed step inside fixed updates.
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    // A frame longer than this counts as this long, so a stall never runs a storm of fixed steps.
    float maximumDeltaTime = 0.1f;
    // Game seconds since the engine started, at the start of this frame (or of this fixed step).
    double time = 0;
    double fixedTime = 0;
    double unscaledTime = 0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace rw
