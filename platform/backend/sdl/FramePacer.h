// Holds a window's frames to a steady rate: sleeps to each frame's deadline and spins only for
// the last fraction of a millisecond that a sleep may overshoot.
#pragma once

namespace rw {

class FramePacer {
public:
    // How close to the deadline the sleep aims; the rest is spun.
    static constexpr double kSpin = 0.0002;

    // Waits for the next frame's start at fps frames a second (none for 0 or less). A pacer that
    // fell far behind (a stall, a breakpoint) counts afresh from now rather than racing.
    void Wait(int fps);
    // Seconds the last Wait spun rather than slept.
    double lastSpin() const { return lastSpin_; }

private:
    double next_ = 0;  // the next frame's start, seconds on the monotonic clock
    double lastSpin_ = 0;
};

// Seconds on the monotonic clock that Wait sleeps by.
double MonotonicNow();

}  // namespace rw
