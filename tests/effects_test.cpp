/*
 * Runs two scene effects on a real engine backed by an in-memory store and checks the transforms
 * they leave behind. Each test builds its objects in the fixture's scene, steps the engine by hand
 * with chosen frame lengths, then reads positions or angles back.
 */
#include <gtest/gtest.h>

#include "effects/FollowMyBall.h"
#include "platform/Engine.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

class EffectsTest : public ::testing::Test {
protected:
    // Declared before the engine, which is constructed from it and so must also be destroyed
    // first.
    MemoryStore store;
    Engine engine{store};
    Scene& scene = engine.scene();
};

TEST_F(EffectsTest, FollowerStandsOnItsTargetAndKeepsItsRotation) {
    GameObject& parent = scene.CreateObject("middle");
    // The turned parent makes the target's local offset differ from its world offset, so copying
    // local coordinates would fail.
    parent.transform().SetEulerAngles({10, 90, 0});
    GameObject& target = scene.CreateObject("target", &parent.transform());
    target.SetTag("hedef");
    target.transform().SetLocalPosition({0, 1, 2});
    GameObject& follower = scene.CreateObject("rig");
    follower.transform().SetEulerAngles({0, 45, 0});
    follower.AddComponent<FollowMyBall>();

    for (int k = 0; k < 3; ++k) {
        // Moves the target through its parent to x offsets 0, 5 and 10, so following once is not
        // enough.
        parent.transform().SetPosition({k * 5.0f, 0, 0});
        engine.Frame(1.0 / 60);
        Vec3 a = follower.transform().position(), b = target.transform().position();
        EXPECT_NEAR(a.x, b.x, 1e-5);
        EXPECT_NEAR(a.y, b.y, 1e-5);
        EXPECT_NEAR(a.z, b.z, 1e-5);
    }
    EXPECT_LT(AngleBetween(follower.transform().rotation(), Quat::Euler(0, 45, 0)), 1e-3f);
}

TEST_F(EffectsTest, SkyTurnsAtItsRateWhateverTheFrameRate) {
    for (double fps : {30.0, 60.0, 144.0}) {
        GameObject& sky = scene.CreateObject("sky");
        sky.AddComponent<SkyBoxRotate>().rotationSpeed = 10;
        engine.Frame(0);  // its first frame runs its set-up
        const int frames = static_cast<int>(fps);
        // Adds up to one second at each rate, such as 30 frames of 1/30, so a speed of 10 gives 10
        // degrees.
        for (int k = 0; k < frames; ++k) engine.Frame(1.0 / fps);
        EXPECT_NEAR(sky.transform().eulerAngles().y, 10, 0.05) << fps << " frames a second";
        scene.Destroy(sky);
    }
}

}  // namespace
}  // namespace rw
