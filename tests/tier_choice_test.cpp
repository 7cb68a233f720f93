// The automatic quality tier: the first guess from the GL's name and the drawable's size, and the
// governor's moves over sequences of frame times, from a model of how long each tier's frames
// take on some machine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/render/gl/TierChoice.h"

namespace rw {
namespace {

constexpr double kDeadline = 1.0 / 60;

TEST(TierChoice, FirstGuessFromTheRendererAndTheDrawable) {
    struct Case {
        const char* renderer;
        int width, height;
        QualityTier expected;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 540, 960, QualityTier::Low},
        {"softpipe", 540, 960, QualityTier::Low},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader "
         "driver)",
         412, 915, QualityTier::Low},
        {"Google SwiftShader", 1080, 2400, QualityTier::Low},
        {"Microsoft Basic Render Driver", 1280, 720, QualityTier::Low},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1920, 1080, QualityTier::High},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 3840, 2160, QualityTier::Medium},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", 2560, 1440,
         QualityTier::Medium},
        {"Adreno (TM) 640", 1080, 2340, QualityTier::Medium},
        {"Mali-G57 MC2", 720, 1600, QualityTier::Medium},
        {"WebKit WebGL", 1080, 2400, QualityTier::Medium},
        {"WebKit WebGL", 540, 960, QualityTier::High},
        {"", 0, 0, QualityTier::High},
        {"", -5, 100, QualityTier::High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.renderer) + " at " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_EQ(FirstGuessTier(c.renderer, c.width, c.height), c.expected);
    }
}

struct Change {
    int frame;  // the frame (from 1) that moved it
    QualityTier tier;
    bool operator==(const Change&) const = default;
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << "frame " << c.frame << " -> " << QualityTierName(c.tier);
}

// A machine: how long a frame of each tier (High, Medium, Low) keeps the CPU and GPU busy, in
// milliseconds, with the frame's number for spikes and noise.
using Machine = std::function<double(QualityTier, int frame)>;

Machine Steady(double high, double medium, double low) {
    return [=](QualityTier tier, int) {
        return tier == QualityTier::High ? high : tier == QualityTier::Medium ? medium : low;
    };
}

std::vector<Change> Play(TierGovernor& governor, const Machine& machine, int frames) {
    std::vector<Change> changes;
    for (int k = 1; k <= frames; ++k)
        if (auto moved = governor.Observe(machine(governor.tier(), k) / 1000.0, kDeadline))
            changes.push_back({k, *moved});
    return changes;
}

TEST(TierChoice, TheGovernorDropsSoonClimbsLateAndSettles) {
    using T = QualityTier;
    struct Case {
        const char* name;
        T start;
        Machine machine;
        int frames;
        std::vector<Change> expected;
        T last;
    };
    const Case cases[] = {
        {"frames inside the deadline keep the tier", T::High, Steady(12, 8, 5), 20000, {}, T::High},
        {"a sustained miss drops one tier, 40 misses after the settling",
         T::High,
         Steady(25, 12, 6),
         20000,
         {{70, T::Medium}},
         T::Medium},
        {"a tier that still misses drops again",
         T::High,
         Steady(40, 30, 10),
         20000,
         {{70, T::Medium}, {140, T::Low}},
         T::Low},
        {"the bottom tier stays however slow", T::Low, Steady(40, 40, 40), 20000, {}, T::Low},
        {"ten seconds of ample headroom climb, one tier at a time",
         T::Low,
         Steady(10, 5, 2),
         20000,
         {{630, T::Medium}, {1260, T::High}},
         T::High},
        {"headroom that is not ample keeps the tier",
         T::Medium,
         Steady(30, 7, 3),
         20000,
         {},
         T::Medium},
        {"a spike every third frame is not a sustained miss",
         T::High,
         [](T, int k) { return k % 3 == 0 ? 40.0 : 10.0; },
         20000,
         {},
         T::High},
        // The three spikes count as slack, not as headroom: three frames later.
        {"spikes now and then do not stop a climb",
         T::Low,
         [](T tier, int k) { return k % 200 == 0     ? 50.0
                                    : tier == T::Low ? 2.0
                                                     : 10.0; },
         3000,
         {{633, T::Medium}},
         T::Medium},
        // The machine that invites flicker: the middle tier has headroom, the top one misses.
        // Each try of the top waits twice as long as the last, and after three it is not tried.
        {"a tier that cannot hold is retried ever more rarely, then never",
         T::Medium,
         Steady(20, 6, 3),
         200000,
         {{630, T::High},
          {700, T::Medium},
          {1930, T::High},
          {2000, T::Medium},
          {4430, T::High},
          {4500, T::Medium}},
         T::Medium},
        {"frame times that are not numbers are left out",
         T::High,
         [](T, int k) { return k % 2 ? std::numeric_limits<double>::quiet_NaN() : -1.0; },
         5000,
         {},
         T::High},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TierGovernor governor(c.start);
        EXPECT_EQ(Play(governor, c.machine, c.frames), c.expected);
        EXPECT_EQ(governor.tier(), c.last);
    }
}

TEST(TierChoice, TheGovernorKeepsWithinItsBounds) {
    // The player may rule out the top tier (or a build may): the governor never climbs past it.
    TierGovernor capped(QualityTier::Low, QualityTier::Low, QualityTier::Medium);
    EXPECT_EQ(Play(capped, Steady(1, 1, 1), 20000),
              (std::vector<Change>{{630, QualityTier::Medium}}));
    EXPECT_EQ(capped.framesToClimb(), -1);
    // A start outside the bounds begins at the nearest one.
    TierGovernor clamped(QualityTier::High, QualityTier::Low, QualityTier::Medium);
    EXPECT_EQ(clamped.tier(), QualityTier::Medium);
}

}  // namespace
}  // namespace rw
