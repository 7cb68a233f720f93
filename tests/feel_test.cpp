// What the player feels of a run, on the real game scene: the power-up icons and their draining
// rings, the death screen's new best (only when the best as it stood at the run's start was
// beaten), the gate where the score reaches the best, and the sounds of the interface and of the
// run's progress, muted with the game sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "effects/BestMarker.h"
#include "effects/CameraRig.h"
#include "effects/PowerUpHud.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/NewBestMoment.h"
#include "scoring/Score.h"
#include "track/TrackManager2.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace sv = scene_values;

constexpr double kFrame = 1.0 / 60;

// The game scene of a returning player on a memory store, its track cleared of everything the
// ball could meet, so a run goes on until the test ends it.
class Game {
public:
    explicit Game(std::vector<std::pair<std::string_view, int>> stored = {}) : engine_(store_, 7) {
        RegisterGameClasses(Registry::Global());
        store_.SetInt(prefkeys::kIsGameNew, 1);
        for (const auto& [key, value] : stored) store_.SetInt(key, value);
        RegisterScenes(engine_);
        engine_.LoadSceneNow(kGameScene);
        Loaded();
        Frames(2);
    }
    // Finds the new scene's ball and generator and clears its track (after a scene load).
    void Loaded() {
        top_ = scene().FindObjectOfType<Top>(true);
        gen_ = scene().FindObjectOfType<TrackManager2>(true);
        if (!top_ || !gen_) throw std::runtime_error("the game scene is incomplete");
        for (const char* tag : {"Coin", "Mine", "SlowDown", "CoinMagnet", "Obstacle", "Lava"})
            for (GameObject* o : scene().FindGameObjectsWithTag(tag, true)) scene().Destroy(*o);
        scene().FlushDestroyed();
    }

    Scene& scene() { return engine_.scene(); }
    MemoryStore& store() { return store_; }
    Top& top() { return *top_; }
    TrackManager2& generator() { return *gen_; }
    Score& score() { return *scene().FindObjectOfType<Score>(true); }
    PowerUpHud& hud() { return *scene().FindObjectOfType<PowerUpHud>(true); }
    NewBestMoment& moment() { return *scene().FindObjectOfType<NewBestMoment>(true); }
    GameObject& Obj(const char* name) { return *scene().Find(name, true); }
    bool Shown(const char* name) { return Obj(name).activeInHierarchy(); }
    AudioSource& audio() { return *top_->gameObject().GetComponent<AudioSource>(); }

    // Runs frames and gives back every one-shot the ball's source started in them, in order.
    std::vector<AudioSource::OneShot> Heard(int frames) {
        std::vector<AudioSource::OneShot> heard;
        for (int k = 0; k < frames; ++k) {
            const std::uint64_t before = audio().oneShotCount();
            engine_.Frame(kFrame);
            const auto n = static_cast<std::size_t>(audio().oneShotCount() - before);
            const auto& list = audio().oneShots();
            heard.insert(heard.end(), list.end() - static_cast<std::ptrdiff_t>(n), list.end());
        }
        return heard;
    }
    std::vector<std::string> HeardClips(double seconds) {
        std::vector<std::string> clips;
        for (const auto& shot : Heard(FramesIn(seconds))) clips.push_back(shot.clip);
        return clips;
    }
    static int FramesIn(double s) { return static_cast<int>(std::lround(s * 60)); }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine_.Frame(kFrame);
    }
    void Seconds(double s) { Frames(FramesIn(s)); }
    // Frames until n more fixed steps have run.
    void Steps(int n) {
        const double until = engine_.time().fixedTime + (n - 0.5) * engine_.time().fixedDeltaTime;
        while (engine_.time().fixedTime < until) engine_.Frame(kFrame);
    }

    void StartRunning() {
        top_->StartGame();
        Seconds(3.1);
    }
    // A copy of the power-up's template where the ball is, met in the next fixed step.
    void Take(int powerUp) {
        scene().Instantiate(*gen_->powerUps.at(static_cast<std::size_t>(powerUp)),
                            top_->transform().position());
        Steps(1);
    }
    // A finger down and up on the middle of a shown element.
    void Tap(const char* name) {
        Rect r;
        ASSERT_TRUE(engine_.ui().ScreenRect(Obj(name), r)) << name << " is not shown";
        engine_.input().QueuePointer(1, PointerPhase::Down, r.center());
        Frames(1);
        engine_.input().QueuePointer(1, PointerPhase::Up, r.center());
        Frames(1);
    }

private:
    MemoryStore store_;
    Engine engine_;
    Top* top_ = nullptr;
    TrackManager2* gen_ = nullptr;
};

// ---- The power-up icons ---------------------------------------------------------------------

TEST(PowerUpHud, EachRingDrainsWithItsTimerAndTheIconGoesAtItsEnd) {
    struct Case {
        const char* what;
        int powerUp;  // the generator's template
        PowerUpHud::Kind kind;
        bool Top::*flag;
    };
    const Case cases[] = {
        {"slow-down", 0, PowerUpHud::kSlowDown, &Top::isSlowdownOn},
        {"magnet", 1, PowerUpHud::kMagnet, &Top::isMagnetOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g;
        g.StartRunning();
        const PowerUpHud::Icon& icon = g.hud().icons[c.kind];
        ASSERT_NE(icon.icon, nullptr);
        ASSERT_NE(icon.ring, nullptr);
        EXPECT_FALSE(icon.icon->activeInHierarchy()) << "before the pickup";
        g.Take(c.powerUp);
        ASSERT_TRUE(g.top().*c.flag);
        double elapsed = 0;
        for (double t : {0.1, 1.0, 2.0, 3.0, 3.9}) {
            SCOPED_TRACE(t);
            g.Seconds(t - elapsed);
            elapsed = t;
            EXPECT_TRUE(icon.icon->activeInHierarchy());
            EXPECT_NEAR(icon.ring->fillAmount, 1 - t / 4, 0.03);
        }
        g.Seconds(0.2);
        EXPECT_FALSE(g.top().*c.flag);
        EXPECT_FALSE(icon.icon->activeInHierarchy()) << "after the power-up ended";
        // Another pickup fills the ring again.
        g.Take(c.powerUp);
        g.Frames(1);
        EXPECT_TRUE(icon.icon->activeInHierarchy());
        EXPECT_GT(icon.ring->fillAmount, 0.97f);
    }
}

TEST(PowerUpHud, BothShowSideBySideInTheOrderTheyCame) {
    Game g;
    g.StartRunning();
    const PowerUpHud::Icon& slow = g.hud().icons[PowerUpHud::kSlowDown];
    const PowerUpHud::Icon& magnet = g.hud().icons[PowerUpHud::kMagnet];
    auto x = [](const PowerUpHud::Icon& i) {
        const UiRect* r = i.icon->GetComponent<UiRect>();
        return (r->offsetMin.x + r->offsetMax.x) / 2;
    };
    g.Take(0);
    g.Seconds(1);
    g.Take(1);
    g.Frames(1);
    ASSERT_TRUE(slow.icon->activeInHierarchy());
    ASSERT_TRUE(magnet.icon->activeInHierarchy());
    EXPECT_LT(x(slow), x(magnet)) << "the first to come stands first";
    EXPECT_NEAR(slow.ring->fillAmount, 0.75f, 0.03f);
    EXPECT_GT(magnet.ring->fillAmount, 0.97f);
    const float firstSlot = x(slow);
    g.Seconds(3.2);  // the slow-down has ended, the magnet runs on
    EXPECT_FALSE(slow.icon->activeInHierarchy());
    ASSERT_TRUE(magnet.icon->activeInHierarchy());
    EXPECT_FLOAT_EQ(x(magnet), firstSlot) << "the one left moves up to the first place";
    EXPECT_NEAR(magnet.ring->fillAmount, 0.2f, 0.03f);
    g.Seconds(1);
    EXPECT_FALSE(magnet.icon->activeInHierarchy());
}

// ---- The power-ups' looks ----------------------------------------------------------------------

TEST(PickupFade, APowerUpShrinksAwayBeforeItReachesTheCamera) {
    Game g;
    g.StartRunning();
    const CameraRig* rig = g.scene().FindObjectOfType<CameraRig>(true);
    ASSERT_TRUE(rig && rig->lens);
    const Transform& eye = rig->lens->transform();
    float last = 1e9f;
    for (float depth : {40.0f, 12.0f, 8.0f, 6.0f, 4.0f, 2.5f, 1.0f, -3.0f}) {
        SCOPED_TRACE(depth);
        // Beside the ball's lanes, out of its reach.
        GameObject& p =
            g.scene().Instantiate(*g.generator().powerUps.at(0),
                                  eye.position() + eye.forward() * depth + eye.right() * 6.0f);
        g.Frames(1);
        const GameObject& look = p.transform().GetChild(0)->gameObject();
        const float size = look.transform().localScale().x;
        const bool shown = look.GetComponent<MeshRenderer>()->enabled;
        if (depth >= sv::kPowerupFadeStart + 1) {
            EXPECT_FLOAT_EQ(size, sv::kPowerupLookScale);
            EXPECT_TRUE(shown);
        }
        if (depth <= sv::kPowerupFadeEnd) {
            EXPECT_FALSE(shown) << "gone before the camera";
        }
        EXPECT_LE(size, last) << "it only shrinks as it comes closer";
        last = size;
        g.scene().Destroy(p);
    }
}

// ---- The new best -----------------------------------------------------------------------------

// The score a run of the cleared track reaches by the time the test kills the ball.
constexpr double kRunSeconds = 2;

std::int32_t ScoreOfTheRun() {
    Game g;
    g.StartRunning();
    g.Seconds(kRunSeconds);
    return g.score().realScore;
}

TEST(NewBestMoment, ShowsOnlyWhenTheRunBeatTheBestItStartedWith) {
    const std::int32_t s = ScoreOfTheRun();
    ASSERT_GT(s, 100);
    struct Case {
        const char* what;
        std::optional<std::int32_t> best;
        bool pauseOnTheWay;  // a pause hands the score over and may store it as the best
        bool beaten;
    };
    const Case cases[] = {
        {"first run", std::nullopt, false, true},
        {"below the best", s + 100, false, false},
        {"equal to the best", s, false, false},
        {"above the best", s - 100, false, true},
        {"above the best, paused after passing it", s - 100, true, true},
        {"below the best, paused on the way", s + 100, true, false},
        {"first run, paused on the way", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string_view, int>> stored;
        if (c.best) stored.emplace_back(prefkeys::kHighScorePS, *c.best);
        Game g(stored);
        g.StartRunning();
        g.Seconds(kRunSeconds);
        if (c.pauseOnTheWay) {
            // The pause stores the score so far as the best when it is higher; the ball then
            // dies on the first moment of the resumed run, with that same score.
            auto* handler = g.scene().FindObjectOfType<CoreButtonHandler>(true);
            handler->InGamePause();
            g.Seconds(0.5);
            handler->BackToMainMenu();
        }
        ASSERT_EQ(g.score().realScore, s) << "the run's score";
        g.top().Dead();
        const std::vector<std::string> heard = g.HeardClips(1.4);
        ASSERT_TRUE(g.Shown("HighScore"));
        EXPECT_EQ(g.moment().beaten, c.beaten);
        EXPECT_EQ(g.Shown("NewBestBanner"), c.beaten);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), sv::newBestSFX), c.beaten ? 1 : 0);
        Text& shown = *g.Obj("CurrentScoreText").GetComponent<Text>();
        if (c.beaten) {
            EXPECT_LT(std::stoi(shown.text), s) << "counting up";
        }
        g.Seconds(1.5);
        EXPECT_EQ(shown.text, std::to_string(s)) << "the count ends on the score";
        EXPECT_EQ(g.store().GetInt(prefkeys::kHighScorePS), std::max(s, c.best.value_or(0)));
    }
}

// PLAY AGAIN reloads the scene and starts the next run during its set-up, before any frame: that
// run is measured against the best the first one left, and its gate stands there.
TEST(NewBestMoment, ARestartedRunIsMeasuredAgainstTheBestOfTheRunBefore) {
    Game g;
    g.StartRunning();
    g.Seconds(kRunSeconds + 1);
    const std::int32_t first = g.score().realScore;
    g.top().Dead();
    g.Seconds(1.1);
    ASSERT_TRUE(g.moment().beaten) << "the first run";
    g.scene().FindObjectOfType<CoreButtonHandler>(true)->RestartButton();
    g.Frames(1);
    g.Loaded();
    ASSERT_TRUE(g.top().isGamePlaying) << "the restart starts the run at once";
    g.Seconds(3.1);
    EXPECT_EQ(g.moment().previousBest, first);
    EXPECT_TRUE(g.Obj("BestGate").GetComponent<MeshRenderer>()->enabled);
    g.Seconds(kRunSeconds);
    ASSERT_LT(g.score().realScore, first);
    g.top().Dead();
    g.Seconds(1.1);
    ASSERT_TRUE(g.Shown("HighScore"));
    EXPECT_FALSE(g.moment().beaten);
    EXPECT_FALSE(g.Shown("NewBestBanner"));
}

// A data reset in the menu clears the best before the run starts: the run then beats nothing.
TEST(NewBestMoment, ADataResetBeforeTheRunLeavesNoBestToBeat) {
    Game g({{prefkeys::kHighScorePS, 99999}});
    auto* handler = g.scene().FindObjectOfType<CoreButtonHandler>(true);
    handler->GoToSettingsButton();
    handler->AcceptResetData();
    handler->BackToMainMenu();
    g.Frames(2);
    ASSERT_FALSE(g.store().HasKey(prefkeys::kHighScorePS));
    g.StartRunning();
    EXPECT_EQ(g.moment().previousBest, 0);
    EXPECT_FALSE(g.Obj("BestGate").GetComponent<MeshRenderer>()->enabled);
    g.Seconds(kRunSeconds);
    g.top().Dead();
    g.Seconds(1.1);
    EXPECT_TRUE(g.moment().beaten);
}

TEST(NewBestMoment, TheMenuShowsTheBestOnceThereIsOne) {
    for (std::optional<int> best : {std::optional<int>{}, std::optional<int>{4870}}) {
        SCOPED_TRACE(best ? "a best of 4870" : "no best");
        std::vector<std::pair<std::string_view, int>> stored;
        if (best) stored.emplace_back(prefkeys::kHighScorePS, *best);
        Game g(stored);
        ASSERT_TRUE(g.Shown("MainMenu"));
        EXPECT_EQ(g.Shown("BestPill"), best.has_value());
        if (best) {
            EXPECT_EQ(g.Obj("BestPill").GetComponent<Text>()->text, "BEST 4870");
        }
    }
}

// ---- The gate where the best is reached -------------------------------------------------------

TEST(BestMarker, StandsWhereTheScoreReachesTheBest) {
    // Past the first speed step (11 counted seconds), and with a slow-down on the way.
    struct Case {
        const char* what;
        std::int32_t best;
        bool slowDown;
    };
    const Case cases[] = {
        {"a best 5 s away", 500, false},
        {"a best past a speed step", 1500, false},
        {"a slow-down on the way", 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g({{prefkeys::kHighScorePS, c.best}});
        const GameObject& gate = g.Obj("BestGate");
        const MeshRenderer& look = *gate.GetComponent<MeshRenderer>();
        EXPECT_FALSE(look.enabled) << "in the menu";
        g.StartRunning();
        EXPECT_TRUE(look.enabled) << "once the run is under way";
        if (c.slowDown) {
            g.Seconds(2);
            g.Take(0);
        }
        int frames = 0;
        while (g.score().realScore < c.best && frames++ < 60 * 30) g.Frames(1);
        ASSERT_GE(g.score().realScore, c.best);
        EXPECT_TRUE(look.enabled);
        const Vec3 d = gate.transform().position() - g.top().middle->transform().position();
        EXPECT_LT(std::sqrt(Dot(d, d)), 1.0f) << "the ball passes the gate as it passes the best";
        const Vec3 at = gate.transform().position();
        g.Seconds(1);
        EXPECT_EQ(gate.transform().position().x, at.x) << "it stays where the best was passed";
        EXPECT_EQ(gate.transform().position().z, at.z);
    }
}

TEST(BestMarker, NoGateWithoutABest) {
    Game g;
    g.StartRunning();
    for (int k = 0; k < 60; ++k) {
        g.Frames(1);
        ASSERT_FALSE(g.Obj("BestGate").GetComponent<MeshRenderer>()->enabled);
    }
}

// ---- Sounds ---------------------------------------------------------------------------------

TEST(InterfaceSounds, EachTapTicksOnceAndTheGameSoundSettingMutesIt) {
    for (int soundOn : {1, 0}) {
        SCOPED_TRACE(soundOn ? "game sounds on" : "game sounds off");
        Game g({{prefkeys::kGameSoundOn, soundOn}});
        std::vector<AudioSource::OneShot> heard;
        for (const char* button : {"SettingsButton", "MusicSwitch", "MusicSwitch"}) {
            SCOPED_TRACE(button);
            Rect r;
            ASSERT_TRUE(g.scene().engine().ui().ScreenRect(g.Obj(button), r));
            g.scene().engine().input().QueuePointer(1, PointerPhase::Down, r.center());
            auto down = g.Heard(1);
            g.scene().engine().input().QueuePointer(1, PointerPhase::Up, r.center());
            auto up = g.Heard(2);
            down.insert(down.end(), up.begin(), up.end());
            ASSERT_EQ(down.size(), 1u);
            EXPECT_EQ(down[0].clip, sv::tapSFX);
            EXPECT_EQ(down[0].volume, soundOn ? 1.0f : 0.0f);
        }
    }
}

TEST(InterfaceSounds, BuyingABallSoundsTheTillAndFailingToTicks) {
    for (int coins : {5000, 0}) {
        SCOPED_TRACE(coins);
        Game g({{prefkeys::kCoin, coins}});
        g.Tap("ShopButton");
        g.Tap("RightButton");
        Rect r;
        ASSERT_TRUE(g.scene().engine().ui().ScreenRect(g.Obj("ChooseButton"), r));
        g.scene().engine().input().QueuePointer(1, PointerPhase::Down, r.center());
        auto heard = g.Heard(1);
        g.scene().engine().input().QueuePointer(1, PointerPhase::Up, r.center());
        auto up = g.Heard(2);
        heard.insert(heard.end(), up.begin(), up.end());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].clip, coins > 0 ? sv::buySFX : sv::tapSFX);
    }
}

TEST(RunSounds, ASpeedStepAndARevivePlayTheirSoundsOnce) {
    Game g;
    g.StartRunning();
    // The first speed step comes at the 11th counted second; the speed holds for 10 more.
    const std::vector<std::string> steps = g.HeardClips(15);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), sv::speedUpSFX), 1);
    g.top().Dead();
    g.Seconds(1.1);
    const std::uint64_t before = g.audio().oneShotCount();
    g.top().Resurrect();
    std::vector<std::string> revive;
    const auto& list = g.audio().oneShots();
    for (auto it = list.end() - static_cast<std::ptrdiff_t>(g.audio().oneShotCount() - before);
         it != list.end(); ++it)
        revive.push_back(it->clip);
    for (const std::string& clip : g.HeardClips(0.5)) revive.push_back(clip);
    EXPECT_EQ(std::count(revive.begin(), revive.end(), sv::reviveSFX), 1);
    EXPECT_EQ(std::count(revive.begin(), revive.end(), sv::speedUpSFX), 0);
}

}  // namespace
}  // namespace rw
