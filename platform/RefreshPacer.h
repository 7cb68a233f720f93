// Which of a display's refreshes a page draws, when the browser calls it at every one. At 60 Hz
// and below: every refresh. On a faster display (90, 120, 144 Hz): every refresh while the
// frames' own work leaves headroom, else every other one, so a 90 Hz display shows an even 45
// and a 120 Hz one an even 60 instead of 60 frames spread unevenly over 90 refreshes. The game's
// fixed step does not change; only how often it is drawn.
//
// The display's rate is measured (the median of recent refresh intervals), not assumed. Changes
// go one way quickly (too much work, or refreshes missed) and back slowly (well under budget for
// a while), and never twice within kHold, so the pace does not flicker between the two.
#pragma once

#include <array>
#include <cstddef>

namespace rw {

class RefreshPacer {
public:
    // Faster than this is a fast display (seconds between refreshes).
    static constexpr double kFastInterval = 1.0 / 75;
    // Every refresh while the work takes at most this share of a refresh; every other once it
    // takes more than kDropShare, or refreshes are being missed.
    static constexpr double kDropShare = 0.5;
    static constexpr double kRiseShare = 0.3;
    // Seconds between two changes at least, and of work well under budget before drawing every
    // refresh again.
    static constexpr double kHold = 2.0;

    // At every refresh, with its time in seconds: true when this one is drawn.
    bool Refresh(double now);
    // After a drawn refresh: the seconds the frame's own work took.
    void Worked(double seconds);

    // 1: every refresh drawn; 2: every other one.
    int divisor() const { return divisor_; }
    // The display's measured seconds between refreshes (0 until measured).
    double interval() const { return interval_; }

private:
    void Decide(double now);

    static constexpr std::size_t kIntervals = 31;  // odd: one middle value
    static constexpr std::size_t kWorks = 30;
    std::array<double, kIntervals> intervals_{};
    std::size_t intervalCount_ = 0, intervalAt_ = 0;
    std::array<double, kWorks> works_{};
    std::size_t workCount_ = 0, workAt_ = 0;
    double interval_ = 0;
    double last_ = -1, lastDrawn_ = -1;
    bool changed_ = false;
    double changedAt_ = 0;
    // Since when the work has stayed well under budget (negative: it has not).
    double calmSince_ = -1;
    // Refreshes missed lately, fading by one a second.
    double missed_ = 0;
    int divisor_ = 1;
};

}  // namespace rw
