#include "platform/RefreshPacer.h"

#include <algorithm>

namespace rw {

namespace {
// A refresh interval this many times the display's is one or more refreshes missed.
constexpr double kMissed = 1.5;
// This many missed refreshes (fading by one a second) is no headroom, whatever the work says.
constexpr double kTooManyMissed = 3;
}  // namespace

bool RefreshPacer::Refresh(double now) {
    if (last_ >= 0 && now > last_) {
        const double dt = now - last_;
        if (interval_ > 0 && dt > kMissed * interval_) missed_ += 1;
        intervals_[intervalAt_] = dt;
        intervalAt_ = (intervalAt_ + 1) % kIntervals;
        intervalCount_ = std::min(intervalCount_ + 1, kIntervals);
        std::array<double, kIntervals> sorted = intervals_;
        const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(intervalCount_);
        std::nth_element(sorted.begin(), sorted.begin() + intervalCount_ / 2, end);
        interval_ = sorted[intervalCount_ / 2];
        missed_ = std::max(0.0, missed_ - dt);
    }
    last_ = now;
    Decide(now);
    bool draw = true;
    // Every other refresh, by the time since the last one drawn: a refresh the page missed
    // does not shift the cadence onto the wrong beat.
    if (divisor_ == 2 && lastDrawn_ >= 0) draw = now - lastDrawn_ > kMissed * interval_;
    if (draw) lastDrawn_ = now;
    return draw;
}

void RefreshPacer::Worked(double seconds) {
    works_[workAt_] = std::max(seconds, 0.0);
    workAt_ = (workAt_ + 1) % kWorks;
    workCount_ = std::min(workCount_ + 1, kWorks);
}

void RefreshPacer::Decide(double now) {
    if (interval_ <= 0 || intervalCount_ < kIntervals / 2) return;
    if (interval_ >= kFastInterval) {
        // A 60 Hz display (or slower) is drawn at every refresh, whatever the work.
        divisor_ = 1;
        calmSince_ = -1;
        return;
    }
    if (workCount_ < kWorks) return;
    double work = 0;
    for (double w : works_) work += w;
    work /= static_cast<double>(kWorks);
    const bool calm = work < kRiseShare * interval_ && missed_ < 1;
    if (!calm)
        calmSince_ = -1;
    else if (calmSince_ < 0)
        calmSince_ = now;
    if (changed_ && now - changedAt_ < kHold) return;
    if (divisor_ == 1 && (work > kDropShare * interval_ || missed_ >= kTooManyMissed)) {
        divisor_ = 2;
        changed_ = true;
        changedAt_ = now;
        calmSince_ = -1;
    } else if (divisor_ == 2 && calm && now - calmSince_ >= kHold) {
        divisor_ = 1;
        changed_ = true;
        changedAt_ = now;
    }
}

}  // namespace rw
