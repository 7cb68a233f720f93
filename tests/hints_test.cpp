// The first-run prompts on the real game scene: each kind is prompted when one comes into view,
// with the words of the steering chosen, until the player has done it once; what was done is
// saved, so a later run prompts only what is left; and a run goes the same with or without them.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/Scenes.h"
#include "content/UiKit.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/physics/Colliders.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "ui/CoreButtonHandler.h"
#include "ui/FirstRunHints.h"

namespace rw {
namespace {

constexpr double kFrame = 1.0 / 60;
using Kind = FirstRunHints::Kind;

class FirstRunHintsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }

    // A run from the menu, with the ball's trigger volume off so that nothing ends it: the test
    // decides what the ball meets.
    void StartRun(bool tilt) {
        store.SetInt("IsGameNew", 1);
        store.SetInt("GyroEnabled", tilt ? 1 : 0);
        engine = std::make_unique<Engine>(store, 5);
        RegisterScenes(*engine);
        ASSERT_TRUE(engine->LoadSceneNow(kGameScene));
        engine->Frame(kFrame);
        engine->scene().FindObjectOfType<CoreButtonHandler>(true)->StartGameButton();
        top().gameObject().GetComponent<SphereCollider>()->enabled = false;
    }
    Top& top() { return *engine->scene().FindObjectOfType<Top>(true); }
    FirstRunHints& hints() { return *engine->scene().FindObjectOfType<FirstRunHints>(true); }
    GameObject* Prompt() { return engine->scene().Find("FirstRunHint"); }

    // The nearest thing of a kind ahead of the ball.
    GameObject* Nearest(const char* tag) {
        GameObject* best = nullptr;
        float bestAlong = 1e9f;
        const Vec3 at = top().transform().position();
        const Vec3 ahead = top().middle->transform().forward();
        for (GameObject* o : engine->scene().FindGameObjectsWithTag(tag)) {
            const float along = Dot(o->transform().position() - at, ahead);
            if (along > 0 && along < bestAlong) {
                bestAlong = along;
                best = o;
            }
        }
        return best;
    }

    log::Capture quiet{log::Level::Error};
    MemoryStore store;
    std::unique_ptr<Engine> engine;
};

TEST_F(FirstRunHintsTest, EachKindIsPromptedUntilDoneOnceAndThenNeverAgain) {
    for (const bool tilt : {true, false}) {
        SCOPED_TRACE(tilt ? "tilt steering" : "slider steering");
        store.DeleteAll();
        StartRun(tilt);
        struct Seen {
            int framesShown = 0;
            int framesShownAfterDone = 0;
            std::set<std::string> words;
        } seen[FirstRunHints::kKinds];
        for (int frame = 0;
             frame < 60 * 90 && store.GetInt("HintsDone", 0) != FirstRunHints::kAllDone; ++frame) {
            const Kind shown = hints().shown();
            const int done = store.GetInt("HintsDone", 0);
            if (shown != FirstRunHints::kKinds) {
                ASSERT_NE(Prompt(), nullptr) << "the prompt shows while a kind is prompted";
                Seen& s = seen[shown];
                ++s.framesShown;
                if (done & FirstRunHints::Bit(shown)) ++s.framesShownAfterDone;
                s.words.insert(Prompt()->GetComponent<Text>()->text);
                // Doing what the prompt says: a jump at a wall, a power-up taken. Mines pass by
                // without a touch, as a dodge.
                if (shown == FirstRunHints::kWall && !top().isJumping) top().JumpButtonPressed();
                if (shown == FirstRunHints::kPowerUp) {
                    GameObject* p = Nearest("SlowDown");
                    if (!p) p = Nearest("CoinMagnet");
                    if (p) top().OnTriggerEnter(*p);
                }
            } else {
                EXPECT_EQ(Prompt(), nullptr);
            }
            engine->Frame(kFrame);
        }
        EXPECT_EQ(store.GetInt("HintsDone", 0), FirstRunHints::kAllDone)
            << "a mine dodged, a wall jumped and a power-up taken within 90 s";
        for (int k = 0; k < FirstRunHints::kKinds; ++k) {
            SCOPED_TRACE("kind " + std::to_string(k));
            EXPECT_GT(seen[k].framesShown, 0) << "prompted before it was done";
            EXPECT_EQ(seen[k].framesShownAfterDone, 0);
            ASSERT_EQ(seen[k].words.size(), 1u);
            EXPECT_EQ(*seen[k].words.begin(),
                      FirstRunHints::Prompt(static_cast<Kind>(k), tilt, ui_kit::kKeyHints));
        }

        // The next launch reads what was done: nothing is prompted again.
        StartRun(tilt);
        for (int frame = 0; frame < 60 * 30; ++frame) {
            engine->Frame(kFrame);
            ASSERT_EQ(hints().shown(), FirstRunHints::kKinds) << "frame " << frame;
            ASSERT_EQ(Prompt(), nullptr);
        }
    }
}

TEST_F(FirstRunHintsTest, ThePromptsFollowTheSteeringAndTheKeyboard) {
    struct Case {
        Kind kind;
        bool tilt, keyboard;
        const char* words;
    };
    const Case cases[] = {
        {FirstRunHints::kMine, true, false, "TILT TO DODGE"},
        {FirstRunHints::kMine, false, false, "SLIDE TO DODGE"},
        {FirstRunHints::kMine, true, true, "LEFT / RIGHT OR A / D TO DODGE"},
        {FirstRunHints::kMine, false, true, "SLIDE TO DODGE"},
        {FirstRunHints::kWall, true, false, "TAP TO JUMP"},
        {FirstRunHints::kWall, false, true, "UP OR W TO JUMP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstRunHints::Prompt(c.kind, c.tilt, c.keyboard), c.words);
}

// Only interface: the same seed rolls the same run, frame by frame, with the prompts on or off.
TEST_F(FirstRunHintsTest, ARunGoesTheSameWithOrWithoutThePrompts) {
    int promptedFrames = 0;
    auto trace = [&](bool prompts) {
        store.DeleteAll();
        store.SetInt("IsGameNew", 1);
        engine = std::make_unique<Engine>(store, 9);
        RegisterScenes(*engine);
        EXPECT_TRUE(engine->LoadSceneNow(kGameScene));
        if (!prompts) hints().SetEnabled(false);
        engine->Frame(kFrame);
        engine->scene().FindObjectOfType<CoreButtonHandler>(true)->StartGameButton();
        std::vector<Vec3> path;
        for (int frame = 0; frame < 60 * 40 && !top().isDead; ++frame) {
            engine->Frame(kFrame);
            path.push_back(top().transform().position());
            if (prompts && hints().shown() != FirstRunHints::kKinds) ++promptedFrames;
        }
        return path;
    };
    const std::vector<Vec3> with = trace(true);
    const std::vector<Vec3> without = trace(false);
    ASSERT_EQ(with.size(), without.size());
    for (size_t k = 0; k < with.size(); ++k) ASSERT_EQ(Distance(with[k], without[k]), 0) << k;
    EXPECT_GT(promptedFrames, 0) << "the run met something to prompt";
}

}  // namespace
}  // namespace rw
