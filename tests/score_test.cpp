/*
 * Checks how counted time becomes points, how the passing seconds raise the speed of the ball and
 * the streaks in steps, and how a stop hands the score to the score screen. Most tests build a
 * ScoreRig, which loads a small scene, and then call Score::Update with a chosen frame time
 * instead of running engine frames. Best and handed-over scores are checked in a MemoryStore as
 * well as on the screen's texts. The last test runs the whole game headless from a script and
 * reads the score out of its dump.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Game.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/MenuSceneManager.h"
#include "scoring/Score.h"
#include "scoring/ScoreDeneme.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace keys = prefkeys;

// Asks HasKey first, so a missing key gives nullopt and cannot be mistaken for a stored number
// such as 0.
std::optional<std::int32_t> StoredInt(const KeyValueStore& store, std::string_view key) {
    if (!store.HasKey(key)) return std::nullopt;
    return store.GetInt(key);
}

// The score's own corner of the game scene: the ball it speeds up, the warp streaks, the score
// text, and the score screen hidden on the death screen. Frames are stepped by hand so each test
// picks its own time steps.
struct ScoreRig {
    ScoreRig() {
        // The builder captures this and fills the rig's pointers while LoadSceneNow runs, so they
        // are valid only after the load.
        engine.RegisterScene(1, [this](Scene& s) {
            top = &s.CreateObject("Ball").AddComponent<Top>();
            warp = &s.CreateObject("Warp").AddComponent<ParticleSystem>();
            GameObject& text = s.CreateObject("ScoreText");
            scoreText = &text.AddComponent<Text>();
            score = &text.AddComponent<Score>();
            // Creation hooks wait until the whole scene is built, so these settings are in place
            // before Score starts up.
            score->speedStart = 2;
            score->cycleTime = 10;
            score->incrementValue = 0.25f;
            score->ps = warp;
            score->warpSpeedStartValue = 0.6f;
            score->warpSpeedIncrementValue = 0.1f;
            score->warpParticleCountStart = 40;
            score->warpParticleIncrement = 20;
            score->rotationStart = 15;
            score->rotationIncrement = 1;
            score->rotationLimit = 25;

            GameObject& board = s.CreateObject("ScoreBoard");
            menu = &board.AddComponent<MenuSceneManager>();
            menu->currentScoreText =
                &s.CreateObject("Current", &board.transform()).AddComponent<Text>();
            menu->highScoreText = &s.CreateObject("Best", &board.transform()).AddComponent<Text>();
            // Nothing in the rig switches the board back on, so a hand-over begins with the score
            // screen inactive.
            board.SetActive(false);
        });
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(engine.LoadSceneNow(1));
    }

    void Frame(float dt) {
        // Only Score is updated. The engine's own clock stands still and neither the ball nor the
        // streaks run a frame.
        engine.mutableTime().deltaTime = dt;
        score->Update();
    }

    // The ball complains about the track it lacks; the capture keeps that quiet.
    log::Capture logs{log::Level::Info};
    // Members are built in this order and destroyed in reverse: the log capture above covers the
    // engine's whole life, and the store outlives the engine that uses it.
    MemoryStore store;
    Engine engine{store};
    Top* top = nullptr;
    ParticleSystem* warp = nullptr;
    Text* scoreText = nullptr;
    Score* score = nullptr;
    MenuSceneManager* menu = nullptr;
};

TEST(ScoreCounting, ShowsWholePointsOfTheCountedTime) {
    struct Case {
        std::vector<float> frames;
        std::int32_t shown;
    };
    // A second is worth 100 points and fractions are cut, not rounded: 1.505 s is 150.5 points and
    // shows 150. Three frames of 0.004 s are under a point each but add up to 1.2 and show 1, so
    // the fraction must be kept between frames.
    const Case cases[] = {
        {{1.505f}, 150},
        {{0.999f}, 99},
        {{0.009f}, 0},
        {{0.004f, 0.004f, 0.004f}, 1},
        {{0.25f, 0.5f, 0.25f, 0.0101f}, 101},
    };
    for (const Case& c : cases) {
        ScoreRig rig;
        EXPECT_EQ(rig.scoreText->text, "0");
        for (float dt : c.frames) rig.Frame(dt);
        EXPECT_EQ(rig.score->realScore, c.shown) << c.frames.size() << " frames";
        EXPECT_EQ(rig.scoreText->text, std::to_string(c.shown));
    }
}

// Points past the integer range (a run of months, or a count a script set) show the range's top,
// never a wrapped negative score.
TEST(ScoreCounting, PointsBeyondTheIntegerRangeStayAtItsTop) {
    struct Case {
        float points;
        std::int32_t shown;
    };
    // 2147483520 is the largest float below 2^31 and must come through unchanged. The next float
    // is 2^31 itself, already one more than the integer's top.
    const Case cases[] = {
        {2147483520.0f, 2147483520},
        {2147483648.0f, 2147483647},
        {3e9f, 2147483647},
        {std::numeric_limits<float>::infinity(), 2147483647},
    };
    for (const Case& c : cases) {
        ScoreRig rig;
        rig.score->realScoreFloat = c.points;
        // A frame of no length adds no points and just converts the count set above.
        rig.Frame(0);
        EXPECT_EQ(rig.score->realScore, c.shown) << c.points;
        EXPECT_EQ(rig.scoreText->text, std::to_string(c.shown));
    }
}

TEST(ScoreCounting, StopsWhileDeadAndGoesOnAfter) {
    ScoreRig rig;
    rig.score->Dead(false);
    EXPECT_TRUE(rig.warp->isPlaying());
    rig.Frame(1);
    rig.score->Dead(true);
    EXPECT_FALSE(rig.warp->isPlaying());
    for (int k = 0; k < 3; ++k) rig.Frame(1);
    // One counted second gives 100 points. The three seconds spent dead add neither points nor
    // passed seconds.
    EXPECT_EQ(rig.score->realScore, 100);
    EXPECT_EQ(rig.score->scorePassed, 1);

    rig.score->Dead(false);
    EXPECT_TRUE(rig.warp->isPlaying());
    rig.Frame(0.5f);
    EXPECT_EQ(rig.score->realScore, 150);
    EXPECT_EQ(rig.scoreText->text, "150");
}

TEST(ScoreSpeed, StepsAtThe11thAnd21stCountedSecond) {
    ScoreRig rig;
    EXPECT_FLOAT_EQ(rig.top->timeMultiplierCoef, 2);
    EXPECT_FLOAT_EQ(rig.warp->simulationSpeed, 0.6f);
    for (int second = 1; second <= 25; ++second) {
        rig.Frame(1);
        // With a cycle of 10 the counter fills at second 10 and the step comes with the next one.
        // That second already counts as the first of the new cycle, so the next step is due at 21,
        // not 22.
        const int steps = second >= 21 ? 2 : second >= 11 ? 1 : 0;
        EXPECT_EQ(rig.score->scoreCycle, steps) << "second " << second;
        EXPECT_FLOAT_EQ(rig.top->timeMultiplierCoef, 2 + 0.25f * steps) << "second " << second;
        EXPECT_FLOAT_EQ(rig.top->rotationSpeed, 15.0f + steps) << "second " << second;
    }
    // The step at second 21 left the counter at 1, and seconds 22 to 25 bring it to 5.
    EXPECT_EQ(rig.score->scorePassed, 5);
}

TEST(ScoreSpeed, ALongFrameReachesTheStepsOneSecondPerFrame) {
    ScoreRig rig;
    // One second short of a full cycle. The frame of 3 s gives its 300 points at once but moves
    // this counter by one, from 9 to 10.
    rig.score->scorePassed = 9;
    rig.Frame(3);
    EXPECT_EQ(rig.score->realScore, 300);
    EXPECT_EQ(rig.score->scorePassed, 10);
    // The other two seconds come through the next frames, counting or not.
    rig.score->Dead(true);
    rig.Frame(0);
    // The second pending second finds the cycle full, takes the step and restarts the counter at
    // 1.
    EXPECT_EQ(rig.score->scoreCycle, 1);
    EXPECT_EQ(rig.score->scorePassed, 1);
    rig.Frame(0);
    // Two more frames but one second left: the counter goes from 1 to 2 and then stays.
    rig.Frame(0);
    EXPECT_EQ(rig.score->scorePassed, 2);
    EXPECT_EQ(rig.score->realScore, 300);
}

TEST(ScoreSpeed, StepValuesKeepToTheirBounds) {
    struct Case {
        int step;
        float incrementValue, rotationIncrement, rotationLimit, warpSpeedIncrementValue;
        float speedLevel, spin, simulationSpeed;
        int emission;
    };
    // Step 10 gives 2 + 10 * 0.25 = 4.5 for the speed level, and step 11 stays there instead of
    // reaching 4.75. The streaks go from 0.6 to 1.7 at step 11, and emission from 40 to 400 at
    // step 18; both hold from there. The spin stops at its limit, 25.
    const Case cases[] = {
        {1, 0.25f, 1, 25, 0.1f, 2.25f, 16, 0.7f, 60},
        {10, 0.25f, 1, 25, 0.1f, 4.5f, 25, 1.6f, 240},
        {11, 0.25f, 1, 25, 0.1f, 4.5f, 25, 1.7f, 260},
        {18, 0.25f, 1, 25, 0.1f, 4.5f, 25, 1.7f, 400},
        {40, 0.25f, 1, 25, 0.1f, 4.5f, 25, 1.7f, 400},
        // Falling values: the speed level has no floor, the spin and the streaks stop at 0.
        {20, -0.25f, -1, 25, -0.1f, -3, 0, 0, 400},
        // A limit below zero leaves the spin at zero.
        {1, 0.25f, 1, -5, 0.1f, 2.25f, 0, 0.7f, 60},
    };
    for (const Case& c : cases) {
        ScoreRig rig;
        rig.score->incrementValue = c.incrementValue;
        rig.score->rotationIncrement = c.rotationIncrement;
        rig.score->rotationLimit = c.rotationLimit;
        rig.score->warpSpeedIncrementValue = c.warpSpeedIncrementValue;
        // One step short with a full cycle, so a single second takes the wanted step. The earlier
        // steps never ran, so the expected values hold only if each step is worked out from its
        // number, not added to the last value.
        rig.score->scoreCycle = c.step - 1;
        rig.score->scorePassed = rig.score->cycleTime;
        rig.Frame(1);
        SCOPED_TRACE("step " + std::to_string(c.step));
        ASSERT_EQ(rig.score->scoreCycle, c.step);
        EXPECT_FLOAT_EQ(rig.top->timeMultiplierCoef, c.speedLevel);
        EXPECT_FLOAT_EQ(rig.top->rotationSpeed, c.spin);
        EXPECT_NEAR(rig.warp->simulationSpeed, c.simulationSpeed, 1e-5f);
        EXPECT_FLOAT_EQ(rig.warp->emissionRate, static_cast<float>(c.emission));
    }
}

TEST(ScoreSpeed, ResetGoesBackToTheFirstLevelAndKeepsTheScore) {
    ScoreRig rig;
    rig.score->scoreCycle = 5;
    rig.score->scorePassed = rig.score->cycleTime;
    rig.Frame(1);
    // The frame took step 6: 2 + 6 * 0.25 = 3.5.
    ASSERT_FLOAT_EQ(rig.top->timeMultiplierCoef, 3.5f);
    rig.score->ResetSpeed();
    EXPECT_FLOAT_EQ(rig.top->timeMultiplierCoef, 2);
    EXPECT_FLOAT_EQ(rig.top->rotationSpeed, 15);
    EXPECT_EQ(rig.score->scoreCycle, 0);
    EXPECT_EQ(rig.score->scorePassed, 0);
    EXPECT_EQ(rig.score->realScore, 100);
    // The emission rate is not part of the reset: it keeps the 40 + 6 * 20 of step 6.
    EXPECT_EQ(rig.warp->emissionRate, 160);
}

TEST(ScoreHandOver, EveryStopHandsTheScoreToTheScoreScreen) {
    ScoreRig rig;
    struct Stop {
        float countedBefore;
        std::int32_t current, best;
    };
    // A pause mid-run, a second stop with nothing counted in between, then a death.
    const Stop stops[] = {{1.5f, 150, 150}, {0, 150, 150}, {1, 250, 250}};
    for (const Stop& s : stops) {
        rig.score->Dead(false);
        rig.Frame(s.countedBefore);
        rig.score->Dead(true);
        SCOPED_TRACE("stop at " + std::to_string(s.current));
        EXPECT_EQ(rig.menu->currentScore, s.current);
        EXPECT_EQ(rig.menu->currentScoreText->text, std::to_string(s.current));
        EXPECT_EQ(rig.menu->highScoreText->text, std::to_string(s.best));
        // The best score is saved at every stop, a pause included. The handed-over key must be
        // gone once the screen has its numbers.
        EXPECT_EQ(StoredInt(rig.store, keys::kHighScorePS), s.best);
        EXPECT_FALSE(rig.store.HasKey(keys::kCurrentScorePS));
    }
}

TEST(ScoreHandOver, BestScoreChangesOnlyWhenBeaten) {
    struct Case {
        std::optional<std::int32_t> storedBest, handedOver;
        std::int32_t current, best;
        bool newBest;
    };
    // An equal score is not a new best. With nothing handed over the screen shows 0, and if no
    // best was stored either, the store stays without one instead of gaining a 0.
    const Case cases[] = {
        {std::nullopt, 150, 150, 150, true}, {100, 150, 150, 150, true},
        {150, 150, 150, 150, false},         {200, 150, 150, 200, false},
        {70, std::nullopt, 0, 70, false},    {std::nullopt, std::nullopt, 0, 0, false},
    };
    for (const Case& c : cases) {
        ScoreRig rig;
        if (c.storedBest) rig.store.SetInt(keys::kHighScorePS, *c.storedBest);
        if (c.handedOver) rig.store.SetInt(keys::kCurrentScorePS, *c.handedOver);
        // Drops what loading the rig logged, so the count below covers ShowScores alone.
        rig.logs.Clear();
        rig.menu->ShowScores();
        SCOPED_TRACE("best " + std::to_string(c.storedBest.value_or(-1)) + ", handed " +
                     std::to_string(c.handedOver.value_or(-1)));
        EXPECT_EQ(rig.menu->currentScore, c.current);
        EXPECT_EQ(rig.menu->highScore, c.best);
        EXPECT_EQ(rig.menu->currentScoreText->text, std::to_string(c.current));
        EXPECT_EQ(rig.menu->highScoreText->text, std::to_string(c.best));
        EXPECT_EQ(StoredInt(rig.store, keys::kHighScorePS),
                  c.newBest ? std::optional(c.best) : c.storedBest);
        EXPECT_FALSE(rig.store.HasKey(keys::kCurrentScorePS));
        EXPECT_EQ(rig.logs.Count(log::Level::Info, "NEW HIGH SCORE"), c.newBest ? 1 : 0);
    }
}

TEST(ScoreDenemeCounter, CountsPressesForEveryInstanceAndInTheStore) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t after;
    };
    // The stored count goes up by two presses, with a missing key taken as 0. At INT_MAX the first
    // press wraps to INT_MIN and the second adds one.
    const Case cases[] = {{std::nullopt, 2}, {41, 43}, {INT_MAX, INT_MIN + 1}};
    for (const Case& c : cases) {
        MemoryStore store;
        Engine engine{store};
        if (c.stored) store.SetInt(keys::kScoreToUpdate, *c.stored);
        ScoreDeneme* buttons[2];
        for (ScoreDeneme*& button : buttons) {
            GameObject& o = engine.scene().CreateObject("ScoreDeneme");
            Text& text = o.AddComponent<Text>();
            button = &o.AddComponent<ScoreDeneme>();
            button->scoreText = &text;
        }
        // Static, so shared by both buttons and kept from one case to the next. It counts apart
        // from the stored number: it reaches 2 even where the store goes from 41 to 43.
        ScoreDeneme::score = 0;
        buttons[0]->IncrementScore();
        buttons[1]->IncrementScore();
        EXPECT_EQ(ScoreDeneme::score, 2);
        // A press refreshes the pressed button's own text, so the first still shows 1 after the
        // shared count has reached 2.
        EXPECT_EQ(buttons[0]->scoreText->text, "1");
        EXPECT_EQ(buttons[1]->scoreText->text, "2");
        EXPECT_EQ(store.GetInt(keys::kScoreToUpdate), c.after);
    }
}

TEST(ScoreRunner, AStartedRunScoresAHundredPointsASecond) {
    // Three seconds of start-up are not counted: ten seconds of frames leave about seven.
    std::istringstream in("call Top.StartGame\nframes 600\ndump\n");
    std::ostringstream out, err;
    const int code =
        RunGame({"--headless", "--no-save", "--seed", "7", "--script", "-"}, {in, out, err});
    ASSERT_EQ(code, 0) << err.str();
    const std::string dump = out.str();
    // Includes the opening of the Score object, so a realScore under another name is not picked
    // up.
    const std::string key = "\"Score\":{\"realScore\":";
    const auto at = dump.find(key);
    ASSERT_NE(at, std::string::npos) << dump;
    // stoi stops at the first character that is not part of the number, so the rest of the dump
    // does no harm.
    const int realScore = std::stoi(dump.substr(at + key.size()));
    // A death on a hazard of this seed's track would stop the score early.
    EXPECT_GE(realScore, 600) << dump.substr(at, 120);
    EXPECT_LE(realScore, 800) << dump.substr(at, 120);
}

}  // namespace
}  // namespace rw
