#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Math, EulerFollowsTheGameConvention) {
    // Yaw 0 faces +z and 90 faces +x; a positive pitch tips the nose down.
    ExpectNear(Quat::Euler(0, 0, 0) * Vec3::Forward(), {0, 0, 1});
    ExpectNear(Quat::Euler(0, 90, 0) * Vec3::Forward(), {1, 0, 0});
    ExpectNear(Quat::Euler(0, 180, 0) * Vec3::Forward(), {0, 0, -1});
    ExpectNear(Quat::Euler(0, 270, 0) * Vec3::Forward(), {-1, 0, 0});
    const float s10 = std::sin(10 * kDegToRad), c10 = std::cos(10 * kDegToRad);
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f, 33.0f}) {
        float psi = yaw * kDegToRad;
        ExpectNear(Quat::Euler(10, yaw, 0) * Vec3::Forward(),
                   {std::sin(psi) * c10, -s10, std::cos(psi) * c10});
    }
    // Roll is applied first, about the object's own forward axis.
    ExpectNear(Quat::Euler(0, 90, 90) * Vec3::Right(), Quat::Euler(0, 90, 0) * Vec3::Up());
}

TEST(Math, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{10, 0, 0},    {10, 90, 0},    {10, 270, 0},
                          {350, 45, 20}, {45, 200, 300}, {80, 10, 5}};
    for (Vec3 e : cases) {
        Vec3 back = Quat::Euler(e).ToEuler();
        EXPECT_LT(AngleBetween(Quat::Euler(back), Quat::Euler(e)), 1e-2f)
            << e.x << " " << e.y << " " << e.z;
        ExpectNear(back, e, 1e-2f);
    }
    // Straight up: yaw and roll share an axis, the rotation is still the same.
    Vec3 up = Quat::Euler(90, 30, 0).ToEuler();
    EXPECT_LT(AngleBetween(Quat::Euler(up), Quat::Euler(90, 30, 0)), 1e-2f);
}

class TransformTest : public ::testing::Test {
protected:
    MemoryStore store;
    Engine engine{store};
    Scene& scene = engine.scene();
};

TEST_F(TransformTest, ChildFollowsRotatedScaledParent) {
    GameObject& parent = scene.CreateObject("parent");
    GameObject& child = scene.CreateObject("child", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 2});
    ExpectNear(child.transform().position(), {0, 0, 2});  // read once, so the cache is warm

    parent.transform().SetPosition({1, 2, 3});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    ExpectNear(child.transform().position(), {5, 2, 3});
    ExpectNear(child.transform().forward(), {1, 0, 0});

    // Setting a world position under a transformed parent lands exactly there.
    child.transform().SetPosition({-4, 0, 7});
    ExpectNear(child.transform().position(), {-4, 0, 7});
    ExpectNear(parent.transform().TransformPoint(child.transform().localPosition()), {-4, 0, 7});
    EXPECT_EQ(parent.transform().GetChild(0), &child.transform());
    EXPECT_EQ(parent.transform().GetChild(1), nullptr);
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPose) {
    GameObject& a = scene.CreateObject("a");
    a.transform().SetPosition({10, 0, 0});
    a.transform().SetEulerAngles({0, 90, 0});
    GameObject& b = scene.CreateObject("b");
    b.transform().SetPosition({0, 0, 5});

    b.transform().SetParent(&a.transform(), true);
    ExpectNear(b.transform().position(), {0, 0, 5});
    EXPECT_LT(AngleBetween(b.transform().rotation(), Quat::Identity()), 1e-3f);

    GameObject& c = scene.CreateObject("c");
    c.transform().SetLocalPosition({0, 0, 5});
    c.transform().SetParent(&a.transform(), false);
    ExpectNear(c.transform().localPosition(), {0, 0, 5});
    ExpectNear(c.transform().position(), {15, 0, 0});

    // No cycles: a parent cannot go under its own child.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST_F(TransformTest, RotateInOwnFrameAndAboutWorldAxis) {
    GameObject& o = scene.CreateObject("o");
    // From no rotation, pitch then yaw in the object's frame is the piece attach rotation.
    o.transform().Rotate(Vec3{10, 90, 0});
    EXPECT_LT(AngleBetween(o.transform().rotation(), Quat::Euler(10, 90, 0)), 1e-3f);

    GameObject& ball = scene.CreateObject("ball");
    ball.transform().SetPosition({3, 4, 5});
    Vec3 axis = o.transform().right();
    ball.transform().Rotate(axis, 15, Space::World);
    ExpectNear(ball.transform().position(), {3, 4, 5});
    EXPECT_NEAR(AngleBetween(ball.transform().rotation(), Quat::Identity()), 15, 1e-2f);
    // The world axis stays put under the rotation.
    ExpectNear(ball.transform().rotation() * axis, axis);
}

}  // namespace
}  // namespace rw
