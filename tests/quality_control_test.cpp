// Who picks the renderer's tier: the developer's ROLLWAY_QUALITY, the player's saved
// "GraphicsQuality", or the game itself, and how a change of the setting reaches the renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/QualityControl.h"
#include "platform/Log.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// With nothing chosen, the cases below expect a first guess of Low for this renderer name and High
// for kDesktopGpu, both at 540 by 960.
constexpr const char* kSoftware = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* kDesktopGpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
// The time budget of one frame at 60 Hz, about 16.7 ms.
constexpr double kDeadline = 1.0 / 60;

// The error lines logged while it lives.
class ErrorLines {
public:
    // The sink holds this object's address, so an instance has to stay where it was built. Declare
    // it before the calls whose errors are to be counted.
    ErrorLines() {
        id_ = log::AddSink([this](log::Level level, std::string_view line) {
            // Copies the text into an owned string, since a string_view need not outlast the call.
            if (level == log::Level::Error) lines.emplace_back(line);
        });
    }
    // Takes the sink out before lines is destroyed; otherwise a later log call would write into a
    // dead object.
    ~ErrorLines() { log::RemoveSink(id_); }
    std::vector<std::string> lines;

private:
    int id_;
};

TEST(QualityControl, TheDeveloperThenThePlayerThenTheGame) {
    using T = QualityTier;
    using S = TierSource;
    struct Case {
        const char* name;
        std::optional<T> developer;
        // Empty means the key is never written, which is a different case from a stored 0, the
        // explicit AUTO.
        std::optional<StoredValue> stored;
        const char* gl;
        bool still;
        T tier;
        S source;
        bool logged;
    };
    // A stored 7 matches no choice, so the software renderer falls to its guess, Low, with one
    // error line. A stored 1.0f is refused for its type and does not count as HIGH. A still
    // picture lifts the guess to High even on software, but leaves the player's LOW alone.
    const Case cases[] = {
        {"nothing saved: the guess", {}, {}, kSoftware, false, T::Low, S::Auto, false},
        {"AUTO saved: the guess", {}, StoredValue{0}, kDesktopGpu, false, T::High, S::Auto, false},
        {"HIGH", {}, StoredValue{1}, kSoftware, false, T::High, S::Player, false},
        {"LOW", {}, StoredValue{2}, kDesktopGpu, false, T::Low, S::Player, false},
        {"the developer over the player", T::Medium, StoredValue{1}, kSoftware, false, T::Medium,
         S::Developer, false},
        {"no such choice", {}, StoredValue{7}, kSoftware, false, T::Low, S::Auto, true},
        {"a float where an int belongs",
         {},
         StoredValue{1.0f},
         kSoftware,
         false,
         T::Low,
         S::Auto,
         true},
        {"a still picture with nothing chosen", {}, {}, kSoftware, true, T::High, S::Auto, false},
        {"a still picture of the player's LOW",
         {},
         StoredValue{2},
         kSoftware,
         true,
         T::Low,
         S::Player,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore prefs;
        if (c.stored) prefs.Write("GraphicsQuality", *c.stored);
        // Has to exist before Start, which is where a bad saved value is reported.
        ErrorLines errors;
        QualityControl control;
        EXPECT_EQ(control.Start(prefs, c.developer, c.gl, 540, 960, c.still), c.tier);
        EXPECT_EQ(control.source(), c.source);
        // An ASSERT, because the next check reads lines[0] and must not run on an empty vector.
        ASSERT_EQ(errors.lines.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(errors.lines[0].find("\"GraphicsQuality\""), std::string::npos);
        }
    }
}

// One control lives through the whole test, so each step starts from the tier and source the step
// before it left.
TEST(QualityControl, ASettingChangeShowsWithinHalfASecondAndOnlyAutoIsGoverned) {
    MemoryStore prefs;
    QualityControl control;
    ASSERT_EQ(control.Start(prefs, {}, kSoftware, 540, 960, false), QualityTier::Low);
    // Feeds count frames of equal busy time and returns the tier after the last of them.
    auto frames = [&](int count, double busy) {
        for (int k = 0; k < count; ++k) control.AfterFrame(prefs, busy, kDeadline);
        return control.tier();
    };
    // Ten quick frames are too few to earn a climb, so the tier is still the first guess.
    EXPECT_EQ(frames(10, 0.001), QualityTier::Low);
    prefs.SetInt("GraphicsQuality", 1);
    // Thirty frames at 60 Hz are the half second in the test's name.
    EXPECT_EQ(frames(30, 0.001), QualityTier::High) << "within 30 frames";
    EXPECT_EQ(control.source(), TierSource::Player);
    // Each frame takes 40 ms against a budget of 16.7 ms, for 600 frames; a governed tier would
    // have dropped.
    EXPECT_EQ(frames(600, 0.040), QualityTier::High) << "the player's choice is kept however slow";
    prefs.SetInt("GraphicsQuality", 0);
    // The High of the player's choice is not carried over: software is guessed Low again.
    EXPECT_EQ(frames(30, 0.001), QualityTier::Low) << "AUTO starts again from the guess";
    EXPECT_EQ(control.source(), TierSource::Auto);
    // About 11.7 seconds of 1 ms frames bring a single step up, from Low to Medium.
    EXPECT_EQ(frames(700, 0.001), QualityTier::Medium) << "and climbs on headroom";
    prefs.DeleteKey("GraphicsQuality");
    // Sixty frames leave time for the deletion to be noticed. Were it treated as a new choice, the
    // guess would start over and the tier would fall back to Low.
    EXPECT_EQ(frames(60, 0.001), QualityTier::Medium) << "missing is AUTO as well: nothing moves";
}

// In a browser the GL's work happens after the frame: a phone whose GPU cannot keep up shows
// short frames that come every other refresh. It must drop a tier all the same; on the desktop,
// where the swap waits for the GPU inside the frame, late frames are already in its time.
TEST(QualityControl, FramesThatComeLateInABrowserDropTheTierThoughTheirWorkIsShort) {
    struct Case {
        const char* what;
        double interval;
        bool glAfterFrame;
        QualityTier after;
    };
    // Two deadlines are 33.3 ms between frames and count as late in a browser; 1.3 deadlines, 21.7
    // ms, are tolerated. With glAfterFrame false the same 33.3 ms changes nothing, since only the
    // 2 ms of work counts.
    const Case cases[] = {
        {"browser, every other refresh", 2 * kDeadline, true, QualityTier::Low},
        {"browser, on time", kDeadline, true, QualityTier::Medium},
        {"browser, a little late (jitter)", 1.3 * kDeadline, true, QualityTier::Medium},
        {"desktop, every other refresh", 2 * kDeadline, false, QualityTier::Medium},
    };
    for (const Case& c : cases) {
        MemoryStore prefs;
        QualityControl control;
        // A phone's GPU and canvas: the first guess is medium.
        ASSERT_EQ(control.Start(prefs, {}, "Adreno (TM) 640", 824, 1830, false),
                  QualityTier::Medium);
        // The work is fixed at 2 ms, well inside the budget, so only the interval can push the
        // tier down.
        for (int k = 0; k < 300; ++k)
            control.AfterFrame(prefs, GovernedSeconds(0.002, c.interval, kDeadline, c.glAfterFrame),
                               kDeadline);
        EXPECT_EQ(control.tier(), c.after) << c.what;
    }
}

// The bad value stays in the store for 300 frames, long enough to be looked at again many times,
// yet Start and those looks together log one line. The tier remains the desktop guess.
TEST(QualityControl, ABadSavedChoiceIsReportedOnceNotEveryLook) {
    MemoryStore prefs;
    prefs.SetInt("GraphicsQuality", 9);
    ErrorLines errors;
    QualityControl control;
    control.Start(prefs, {}, kDesktopGpu, 540, 960, false);
    for (int k = 0; k < 300; ++k) control.AfterFrame(prefs, 0.005, kDeadline);
    EXPECT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(control.tier(), QualityTier::High);
}

// The environment belongs to the whole process, so the variable is put back at the end for the
// tests that follow.
TEST(QualityControl, TheDevelopersVariable) {
    const char* was = std::getenv("ROLLWAY_QUALITY");
    // Copied at once, because setenv and unsetenv below may invalidate the pointer getenv
    // returned.
    const std::string saved = was ? was : "";
    struct Case {
        const char* value;
        std::optional<QualityTier> tier;
        bool logged;
    };
    // Unset, empty and "auto" all mean no developer choice and log nothing. Names are matched by
    // case: "low" gives Low, while "LOW" gives no tier and one error line.
    const Case cases[] = {
        {nullptr, {}, false},
        {"", {}, false},
        {"auto", {}, false},
        {"high", QualityTier::High, false},
        {"medium", QualityTier::Medium, false},
        {"low", QualityTier::Low, false},
        {"ultra", {}, true},
        {"LOW", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("ROLLWAY_QUALITY", c.value, 1);
        else
            unsetenv("ROLLWAY_QUALITY");
        ErrorLines errors;
        EXPECT_EQ(DeveloperTier(), c.tier);
        EXPECT_EQ(errors.lines.size(), c.logged ? 1u : 0u);
    }
    // Tests the pointer and not saved, which is empty both for an unset variable and for one set
    // to nothing.
    if (was)
        setenv("ROLLWAY_QUALITY", saved.c_str(), 1);
    else
        unsetenv("ROLLWAY_QUALITY");
}

}  // namespace
}  // namespace rw
