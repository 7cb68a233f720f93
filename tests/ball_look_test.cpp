/*
 * Checks that the ball chosen in the store or through SelectBall gives its mesh, scale and
 * collider radius to the player's ball, and that a showcase ball's rotation sweep restarts on
 * time. The selection tests load the game scene, then compare the player's ball with a template
 * from the selection's list. The showcase test needs no scene load and steps the engine frame by
 * frame.
 */
#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "shop/BallSelection.h"

namespace rw {
namespace {

class BallLookTest : public ::testing::Test {
protected:
    // Looks both pointers up again on each call, since a reload may replace the objects. A failed
    // assertion here leaves only this helper, not the calling test.
    void Load() {
        RegisterScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
        selection = engine.scene().FindObjectOfType<BallSelection>(true);
        ball = engine.scene().FindWithTag("Player", true);
    }
    // The player's ball looks and feels like template k.
    void ExpectLooksLike(int k) {
        const GameObject& t = *selection->balls[static_cast<size_t>(k)];
        EXPECT_EQ(ball->GetComponent<MeshRenderer>()->mesh, t.GetComponent<MeshRenderer>()->mesh);
        EXPECT_EQ(ball->transform().localScale(), t.transform().localScale());
        EXPECT_EQ(ball->GetComponent<SphereCollider>()->radius,
                  t.GetComponent<SphereCollider>()->radius);
        EXPECT_EQ(ball->GetComponent<MeshRenderer>()->material, "Neon") << "the material stays";
    }
    MemoryStore store;
    Engine engine{store};
    BallSelection* selection = nullptr;
    GameObject* ball = nullptr;
};

TEST_F(BallLookTest, TheBallInUseDressesThePlayersBallAtOnce) {
    Load();
    ASSERT_GE(selection->balls.size(), 8u);
    ExpectLooksLike(0);
    EXPECT_FALSE(store.HasKey("BallSelection")) << "reading the choice creates no key";
    for (int k : {3, 7, 1}) {
        selection->SelectBall(k);
        ExpectLooksLike(k);
    }
    // Every ball rolls on the lane: its widest point one ball radius out.
    for (const GameObject* t : selection->balls)
        EXPECT_NEAR(t->GetComponent<SphereCollider>()->radius * t->transform().localScale().x, 0.5f,
                    1e-4);
}

TEST_F(BallLookTest, AStoredBallOutsideTheCollectionFallsBackToBallZero) {
    for (int stored : {-1, 8, 1000}) {
        store.SetInt("BallSelection", stored);
        // Capturing starts before the load so that errors logged while loading are seen, and a
        // fresh capture per value keeps one round's error from satisfying the next.
        log::Capture log(log::Level::Error);
        Load();
        ExpectLooksLike(0);
        // The default of -5 tells a key rewritten to 0 from a missing one.
        EXPECT_EQ(store.GetInt("BallSelection", -5), 0) << stored;
        EXPECT_TRUE(log.Contains(log::Level::Error, "not in the collection")) << stored;
    }
}

TEST_F(BallLookTest, ShowcaseSweepsRestartAfterTheirDrawnLength) {
    GameObject& shown = engine.scene().CreateObject("display");
    auto& show = shown.AddComponent<BallShowcase>();
    show.xRotmin = 0;
    show.xRotmax = 60;
    // Equal bounds leave a drawn length only one possible value, 0.5 s.
    show.timeMin = show.timeMax = 0.5f;
    // A zero-length frame lets the first length be drawn before any time is counted.
    engine.Frame(0);
    EXPECT_EQ(show.capTimeX, 0.5f);
    float highest = 0;
    int restarts = 0;
    for (int k = 0; k < 120; ++k) {
        float before = show.timeX;
        engine.Frame(1.0 / 60);
        // Time falls only when a sweep starts over: 120 frames of 1/60 s are 2 s, so about four
        // sweeps of 0.5 s.
        if (show.timeX < before) ++restarts;
        highest = std::max(highest, show.xRot);
    }
    // Each sweep climbs halfway from the lowest rate to the highest before it starts again.
    EXPECT_NEAR(highest, 30 * 0.0167f, 0.02f);
    EXPECT_NEAR(restarts, 4, 1) << "about every half second over two seconds";
}

}  // namespace
}  // namespace rw
