#include "platform/backend/sdl/FramePacer.h"

#include <chrono>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <cerrno>
#include <ctime>
#endif

namespace rw {

namespace {

// Sleeps until the monotonic clock reads at, or a little after.
void SleepUntil(double at) {
#if defined(__linux__)
    // An absolute deadline: no rounding to whole milliseconds, and a wake-up for a signal
    // sleeps on to the same moment instead of adding up.
    timespec ts;
    ts.tv_sec = static_cast<time_t>(std::floor(at));
    ts.tv_nsec = static_cast<long>((at - std::floor(at)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#else
    const auto since = std::chrono::duration<double>(at - MonotonicNow());
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(since));
#endif
}

}  // namespace

double MonotonicNow() {
#if defined(__linux__)
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

void FramePacer::Wait(int fps) {
    lastSpin_ = 0;
    if (fps <= 0) return;
    double now = MonotonicNow();
    if (next_ == 0) next_ = now;
    next_ += 1.0 / fps;
    if (next_ - now > kSpin) SleepUntil(next_ - kSpin);
    const double spinFrom = MonotonicNow();
    for (now = spinFrom; now < next_; now = MonotonicNow()) {
    }
    lastSpin_ = now > spinFrom ? now - spinFrom : 0;
    if (now - next_ > 0.25) next_ = now;
}

}  // namespace rw
