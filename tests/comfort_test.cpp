// The comfort settings on the real game scene: the saved reads of their keys, the rows that store
// them (and show them again after a reload), the rows' fit in tall and wide windows, and what
// reduced motion calms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/Scenes.h"
#include "effects/CameraRig.h"
#include "effects/MaterialChangeScript.h"
#include "effects/MotionCalmer.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "ui/ComfortSettings.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefReads.h"

namespace rw {
namespace {

// One frame at 60 a second: 30 calls of Frame(kFrame) make half a second of game time.
constexpr double kFrame = 1.0 / 60;

// Each case gets a store of its own, so a value written or created for one key cannot colour the
// next case. A case checks both the value read and whether the read complained.
TEST(ComfortReads, EachKeyReadsAsStoredOrFallsBackSoundly) {
    struct Case {
        const char* key;
        std::optional<StoredValue> stored;
        int expected;  // the read, as an int
        bool logged;
    };
    using G = prefreads::GraphicsChoice;
    // Brings four reads with different result types down to one int, so that one table can hold
    // them. A key not named here is read as HintsDone, so a new key needs its own line.
    auto read = [](const char* key, MemoryStore& s) -> int {
        const std::string k = key;
        if (k == "GraphicsQuality") return static_cast<int>(prefreads::Graphics(s));
        if (k == "ReducedMotion") return prefreads::ReducedMotion(s) ? 1 : 0;
        if (k == "VibrationOn") return prefreads::VibrationOn(s) ? 1 : 0;
        return prefreads::HintsDone(s);
    };
    // A missing key is a quiet default. A value of the wrong type is logged even when it looks
    // right, as 1.0f for ReducedMotion. An int that is out of range differs by key:
    // GraphicsQuality 7 is logged and read as Auto, while ReducedMotion 2 is quietly off.
    // HintsDone keeps a value of 64 | 2 = 66 whole and turns a negative one into 0.
    const Case cases[] = {
        {"GraphicsQuality", std::nullopt, static_cast<int>(G::Auto), false},
        {"GraphicsQuality", 1, static_cast<int>(G::High), false},
        {"GraphicsQuality", 2, static_cast<int>(G::Low), false},
        {"GraphicsQuality", 7, static_cast<int>(G::Auto), true},
        {"GraphicsQuality", -1, static_cast<int>(G::Auto), true},
        {"GraphicsQuality", std::string("HIGH"), static_cast<int>(G::Auto), true},
        {"ReducedMotion", std::nullopt, 0, false},
        {"ReducedMotion", 1, 1, false},
        {"ReducedMotion", 2, 0, false},
        {"ReducedMotion", 1.0f, 0, true},
        {"VibrationOn", std::nullopt, 1, false},
        {"VibrationOn", 0, 0, false},
        {"VibrationOn", std::string("1"), 1, true},
        {"HintsDone", std::nullopt, 0, false},
        {"HintsDone", 5, 5, false},
        {"HintsDone", 64 | 2, 64 | 2, false},
        {"HintsDone", -3, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " case " + std::to_string(&c - cases));
        MemoryStore store;
        if (c.stored) store.Write(c.key, *c.stored);
        // Begun after the write, so it holds only what the read itself logs.
        log::Capture errors{log::Level::Error};
        EXPECT_EQ(read(c.key, store), c.expected);
        EXPECT_EQ(errors.lines().size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_TRUE(errors.Contains(log::Level::Error, c.key));
        }
    }
    // The result of the read is dropped: what counts is that reading a missing key also writes it.
    // The -1 below would come back if it had not.
    MemoryStore fresh;
    prefreads::VibrationOn(fresh);
    EXPECT_EQ(fresh.GetInt("VibrationOn", -1), 1) << "created on, as the sound settings are";
}

// Loads the real game scene on a store that outlives the engine, so that calling Load again stands
// for a new launch with the same saved settings. Members are destroyed in reverse order: the
// engine goes first, while the store and the log capture it may still use are alive.
class ComfortScene : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }
    void SetUp() override { store.SetInt("IsGameNew", 1); }
    void Load(int width = static_cast<int>(kReferenceWidth),
              int height = static_cast<int>(kReferenceHeight)) {
        // Replaces the engine of an earlier Load, so references taken from the old scene are dead
        // after this call and must be looked up again.
        engine = std::make_unique<Engine>(store, 3);
        // Both sizes are set before the scene loads, so the interface and the input agree on the
        // window from the first frame.
        engine->ui().SetScreenSize(width, height);
        engine->input().SetDisplaySize(width, height);
        RegisterScenes(*engine);
        // A failed ASSERT leaves only this function; the test that called Load goes on.
        ASSERT_TRUE(engine->LoadSceneNow(kGameScene));
        engine->Frame(kFrame);
    }
    Scene& scene() { return engine->scene(); }
    CoreButtonHandler& handler() { return *scene().FindObjectOfType<CoreButtonHandler>(true); }
    ComfortSettings& comfort() { return *scene().FindObjectOfType<ComfortSettings>(true); }
    void OpenSettings() {
        handler().GoToSettingsButton();
        engine->Frame(kFrame);
    }
    // The text of the one mark the switch shows.
    std::string Shown(const char* switchName) {
        GameObject* sw = scene().Find(switchName);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. A missing
        // switch is therefore guarded against below, and it also fails the count with 0 marks.
        EXPECT_NE(sw, nullptr) << switchName;
        std::string shown;
        int count = 0;
        if (sw)
            for (Transform* c : sw->transform().children())
                if (c->gameObject().activeInHierarchy()) {
                    ++count;
                    // With several marks active the last one's text is returned, and the count
                    // below reports the fault.
                    shown = c->gameObject().GetComponent<Text>()->text;
                }
        EXPECT_EQ(count, 1) << switchName << " shows one mark";
        return shown;
    }

    log::Capture quiet{log::Level::Error};
    MemoryStore store;
    std::unique_ptr<Engine> engine;
};

TEST_F(ComfortScene, EachRowStoresItsKeyAtOnceAndShowsItAgainAfterAReload) {
    struct Step {
        const char* switchName;
        // A pointer to the method and not to an object, because each Load in the loop makes a new
        // ComfortSettings.
        void (ComfortSettings::*press)();
        const char* key;
        int stored;
        const char* mark;
    };
    // The order matters, as each press starts from what the steps before it stored. The graphics
    // row goes from 0 to 1, 2, 0 and 1 again, which shows that it wraps; the two switches go both
    // ways.
    const Step steps[] = {
        {"ReducedMotionSwitch", &ComfortSettings::ReducedMotionSwitch, "ReducedMotion", 1, "ON"},
        {"VibrationSwitch", &ComfortSettings::VibrationSwitch, "VibrationOn", 0, "OFF"},
        {"GraphicsSwitch", &ComfortSettings::GraphicsSwitch, "GraphicsQuality", 1, "HIGH"},
        {"GraphicsSwitch", &ComfortSettings::GraphicsSwitch, "GraphicsQuality", 2, "LOW"},
        {"GraphicsSwitch", &ComfortSettings::GraphicsSwitch, "GraphicsQuality", 0, "AUTO"},
        {"GraphicsSwitch", &ComfortSettings::GraphicsSwitch, "GraphicsQuality", 1, "HIGH"},
        {"VibrationSwitch", &ComfortSettings::VibrationSwitch, "VibrationOn", 1, "ON"},
        {"ReducedMotionSwitch", &ComfortSettings::ReducedMotionSwitch, "ReducedMotion", 0, "OFF"},
        {"ReducedMotionSwitch", &ComfortSettings::ReducedMotionSwitch, "ReducedMotion", 1, "ON"},
    };
    Load();
    OpenSettings();
    EXPECT_EQ(Shown("ReducedMotionSwitch"), "OFF") << "a fresh install";
    EXPECT_EQ(Shown("VibrationSwitch"), "ON");
    EXPECT_EQ(Shown("GraphicsSwitch"), "AUTO");
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.switchName) + " to " + s.mark);
        (comfort().*s.press)();
        engine->Frame(kFrame);
        // Read straight from the store one frame after the press, with the panel still open, so
        // the value cannot depend on leaving the settings.
        EXPECT_EQ(store.GetInt(s.key, -1), s.stored);
        EXPECT_EQ(Shown(s.switchName), s.mark);

        // A new launch on the same store shows the same.
        Load();
        OpenSettings();
        EXPECT_EQ(Shown(s.switchName), s.mark);
    }
}

// Every element of the settings panel inside it and clear of its neighbours, in a tall phone and a
// wide window.
TEST_F(ComfortScene, TheRowsFitWithoutOverlapsInTallAndWideWindows) {
    // Each size gets a new engine, so the layout is made for that window from the start and not
    // resized into it.
    for (const auto [w, h] : {std::array<int, 2>{1080, 1920}, {1920, 1080}, {1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Load(w, h);
        OpenSettings();
        handler().GyroSwitch();  // the slider's cover and its note show too
        engine->Frame(kFrame);
        GameObject* panel = scene().Find("Panel");
        ASSERT_NE(panel, nullptr);
        Rect box;
        ASSERT_TRUE(engine->ui().ScreenRect(*panel, box));
        std::vector<std::pair<std::string, Rect>> parts;
        for (Transform* c : panel->transform().children()) {
            GameObject& o = c->gameObject();
            Rect r;
            // Hidden elements take no part, nor does one for which no rectangle can be had.
            if (!o.activeInHierarchy() || !engine->ui().ScreenRect(o, r)) continue;
            // Half a pixel is allowed at each edge for rounding in the layout.
            EXPECT_GE(r.x, box.x - 0.5f) << o.name();
            EXPECT_GE(r.y, box.y - 0.5f) << o.name();
            EXPECT_LE(r.x + r.w, box.x + box.w + 0.5f) << o.name();
            EXPECT_LE(r.y + r.h, box.y + box.h + 0.5f) << o.name();
            // Tested against the window as well as the panel: a panel wider than the window would
            // pass the checks above and still push its rows off the screen.
            EXPECT_GE(r.x, -0.5f);
            EXPECT_LE(r.x + r.w, static_cast<float>(w) + 0.5f);
            // The cover lies over the slider on purpose, so it must stay inside the panel but is
            // left out of the overlap test.
            if (o.name() != "SensitivityBlockImage") parts.emplace_back(o.name(), r);
        }
        // Keeps the test from passing on an empty panel, where the loops below would find no pair
        // to compare.
        EXPECT_GE(parts.size(), 16u);
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const Rect& a = parts[i].second;
                const Rect& b = parts[j].second;
                // Two rectangles are apart if one ends before the other begins on either axis,
                // give or take half a pixel. With a from 0 to 100, b may begin at 99.6, since 100
                // <= 100.1, but not at 99.
                const bool apart = a.x + a.w <= b.x + 0.5f || b.x + b.w <= a.x + 0.5f ||
                                   a.y + a.h <= b.y + 0.5f || b.y + b.h <= a.y + 0.5f;
                EXPECT_TRUE(apart) << parts[i].first << " overlaps " << parts[j].first;
            }
        // The store goes on to the next size, so the switch is pressed back to let each size start
        // from the same setting.
        handler().GyroSwitch();
    }
}

TEST_F(ComfortScene, ReducedMotionCalmsTheSweepTheStreaksAndTheLeanAndFullMotionComesBack) {
    Load();
    // These references belong to the first launch. After the second Load below they are dead,
    // which is why the later checks find their objects anew.
    auto& neon = *scene().FindObjectOfType<MaterialChangeScript>(true);
    auto& rig = *scene().FindObjectOfType<CameraRig>(true);
    auto& warp = *scene().Find("WarpParticles", true)->GetComponent<ParticleSystem>();
    struct Motion {
        float sweep, roll, shift, brightness, stretch;
        int particles;
    };
    // Reads the live values at each call, so the same lambda gives the state before and after the
    // switch.
    auto now = [&] {
        return Motion{neon.sweepRate,  rig.leanRoll, rig.leanShift,
                      warp.brightness, warp.stretch, warp.maxParticles};
    };
    // Taken before any press. It is the measure for the calm values and, after the second launch,
    // for the restored ones.
    const Motion full = now();
    EXPECT_EQ(full.sweep, 1.0f) << "the sweep as designed until the player asks";
    EXPECT_GT(full.roll, 0);

    OpenSettings();
    comfort().ReducedMotionSwitch();
    // No frame runs between the press and this reading, so the calming has to be done within the
    // press.
    const Motion calm = now();
    EXPECT_LE(calm.sweep, 0.5f * full.sweep);
    EXPECT_EQ(calm.roll, 0);
    EXPECT_EQ(calm.shift, 0);
    EXPECT_LT(calm.brightness, 0.5f * full.brightness);
    EXPECT_LT(calm.stretch, full.stretch);
    // Integer division rounds down: of 50 particles at most 12 may stay.
    EXPECT_LE(calm.particles, full.particles / 4);

    // The sweep's time runs slower: a hue's step takes longer than the designed second.
    neon.isRainbow = true;
    neon.DoColorChange(true);
    handler().BackToMainMenu();
    for (int k = 0; k < 30; ++k) engine->Frame(kFrame);
    // Thirty frames are 0.5 s, which the timer counts at the calm rate: a rate of 0.5 gives 0.25,
    // where the full rate would give 0.5. The tolerance is a little more than one frame of 1/60 s.
    EXPECT_NEAR(neon.dummyTimer, 0.5f * calm.sweep, 0.02f);
    EXPECT_EQ(neon.renkler, 0);

    // Kept for the next launch; and switching back restores what the scene built.
    Load();
    // The engine and scene are new here, so the calm can only have come from the store.
    EXPECT_EQ(scene().FindObjectOfType<MotionCalmer>(true)->calm(), true);
    EXPECT_EQ(scene().FindObjectOfType<CameraRig>(true)->leanRoll, 0);
    OpenSettings();
    comfort().ReducedMotionSwitch();
    // This scene came up calm, so the values to restore must have been kept from before the
    // calming at load. They are compared with those of the first launch, to the exact number.
    EXPECT_EQ(scene().FindObjectOfType<CameraRig>(true)->leanRoll, full.roll);
    EXPECT_EQ(scene().Find("WarpParticles", true)->GetComponent<ParticleSystem>()->maxParticles,
              full.particles);
    EXPECT_EQ(scene().FindObjectOfType<MaterialChangeScript>(true)->sweepRate, 1.0f);
}

}  // namespace
}  // namespace rw
