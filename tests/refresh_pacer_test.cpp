/*
 * Feeds RefreshPacer a simulated display and checks how often it lets a frame be drawn. Play
 * advances a computed clock refresh by refresh, reports the cost of drawn frames only, and records
 * their times and the divisor's changes. The table test plays 12 simulated seconds per case, then
 * judges the final divisor, the number of changes and, through EvenCadence, the spacing of the
 * frames.
 */
#include "platform/RefreshPacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace rw {
namespace {

struct Played {
    std::vector<double> drawn;  // times of the drawn refreshes
    int changes = 0;
    int divisor = 0;
};

// A display at hz for seconds; work(t) is what a frame drawn at t costs; every missEvery-th
// refresh the page misses one (0: never).
Played Play(double hz, double seconds, const std::function<double(double)>& work,
            int missEvery = 0) {
    RefreshPacer pacer;
    Played p;
    int was = pacer.divisor();
    const double step = 1.0 / hz;
    double t = 0;
    for (int n = 1; t < seconds; ++n) {
        t += step;
        // A missed refresh doubles the step: with missEvery 7 at 60 Hz, the seventh refresh comes
        // 2/60 s after the sixth.
        if (missEvery && n % missEvery == 0) t += step;
        if (pacer.Refresh(t)) {
            p.drawn.push_back(t);
            pacer.Worked(work(t));
        }
        if (pacer.divisor() != was) ++p.changes;
        was = pacer.divisor();
    }
    p.divisor = pacer.divisor();
    return p;
}

// Over the last second, every drawn frame is the same number of refreshes after the one before.
bool EvenCadence(const Played& p, double hz) {
    const double last = p.drawn.back();
    double gap = 0;
    for (std::size_t i = 1; i < p.drawn.size(); ++i) {
        if (p.drawn[i] < last - 1) continue;
        // Rounded to whole refreshes because the summed times carry floating-point error; a gap of
        // 1/60 s at 120 Hz gives 2.
        const double d = std::round((p.drawn[i] - p.drawn[i - 1]) * hz);
        if (gap == 0) gap = d;
        if (d != gap) return false;
    }
    return gap > 0;
}

TEST(RefreshPacer, DrawsEveryRefreshOnlyWithHeadroomAndNeverUnevenly) {
    const auto ms = [](double v) { return [v](double) { return v / 1000; }; };
    struct Case {
        const char* what;
        double hz;
        std::function<double(double)> work;
        int missEvery;
        int divisor;  // at the end
        int mostChanges;
    };
    const Case cases[] = {
        {"60 Hz draws every refresh, however heavy", 60, ms(15), 0, 1, 0},
        {"60 Hz with refreshes missed still draws each one it gets", 60, ms(2), 7, 1, 0},
        {"120 Hz with headroom", 120, ms(1), 0, 1, 0},
        {"120 Hz between the two marks stays where it is", 120, ms(3), 0, 1, 0},
        {"120 Hz without headroom: an even 60", 120, ms(6), 0, 2, 1},
        {"90 Hz without headroom: an even 45", 90, ms(7), 0, 2, 1},
        {"144 Hz without headroom: an even 72", 144, ms(4), 0, 2, 1},
        {"120 Hz missing refreshes though the work is light", 120, ms(1), 10, 2, 1},
        {"heavy, then light again: back to every refresh, once", 120,
         [](double t) { return t < 5 ? 0.006 : 0.001; }, 0, 1, 2},
        {"work that swings every half second does not flicker", 120,
         [](double t) { return std::fmod(t, 1.0) < 0.5 ? 0.006 : 0.001; }, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Played p = Play(c.hz, 12, c.work, c.missEvery);
        EXPECT_EQ(p.divisor, c.divisor);
        EXPECT_LE(p.changes, c.mostChanges);
        // Misses stretch some gaps by themselves, so an even cadence is expected only without
        // them.
        if (!c.missEvery) {
            EXPECT_TRUE(EvenCadence(p, c.hz));
        }
        // The mean covers the start at full rate too. Halving the rate after x seconds draws (x +
        // (12 - x) / 2) / 12 of the refreshes, which stays under 0.6 only if x is below 2.4.
        const double shown = static_cast<double>(p.drawn.size()) / 12;
        if (c.divisor == 2 && !c.missEvery) {
            EXPECT_LT(shown, c.hz * 0.6);
        }
    }
}

}  // namespace
}  // namespace rw
