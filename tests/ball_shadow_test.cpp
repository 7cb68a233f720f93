// The ball's shadow lies on the track's trough under the ball, along its slope, and reads the
// ball's height: darker and tighter on the surface, fainter and wider at a jump's apex, gone with
// the ball's look.
#include <gtest/gtest.h>

#include <cmath>

#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "effects/BallShadow.h"
#include "platform/Engine.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

namespace sv = scene_values;

class BallShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildMaterials(engine.materials());
        middle.transform().SetEulerAngles({10, 30, 0});
        middle.transform().SetPosition({3, -2, 7});
        edge.transform().SetLocalPosition({sv::kLaneOffset, sv::kEdgeRise, 0});
        ball.AddComponent<MeshRenderer>();
        shadow.AddComponent<MeshRenderer>();
        BallShadow& s = shadow.AddComponent<BallShadow>();
        s.ball = &ball;
        s.middle = &middle;
        s.edge = &edge;
        s.material = materials::kShadow;
        s.radius = 1;
        s.strength = 0.8f;
        s.fadeHeight = 10;
        s.spread = 1;
    }
    // The ball over the lateral offset s, this high over the surface; the shadow after a frame.
    void BallAt(float s, float height) {
        const Transform& m = middle.transform();
        ball.transform().SetPosition(m.position() + m.right() * s +
                                     m.up() * (TrackSurfaceHeight(s) + height));
        engine.Frame(1.0 / 60);
    }
    float Darkness() { return engine.materials().Get(materials::kShadow).GetColor("_BaseColor").r; }

    MemoryStore store;
    Engine engine{store};
    Scene& scene = engine.scene();
    GameObject& middle = scene.CreateObject("middle");
    GameObject& edge = scene.CreateObject("right", &middle.transform());
    GameObject& ball = scene.CreateObject("Ball");
    GameObject& shadow = scene.CreateObject("BallShadow");
};

TEST_F(BallShadowTest, LiesOnTheTroughUnderTheBall) {
    for (float s : {-sv::kLaneOffset, -1.2f, 0.0f, 0.7f, sv::kLaneOffset}) {
        SCOPED_TRACE(s);
        BallAt(s, 3);
        const Transform& m = middle.transform();
        const Vec3 d = shadow.transform().position() - m.position();
        EXPECT_NEAR(Dot(d, m.right()), s, 1e-4f);
        EXPECT_NEAR(Dot(d, m.forward()), 0, 1e-4f);
        const float above = Dot(d, m.up()) - TrackSurfaceHeight(s);
        EXPECT_GT(above, 0) << "under the surface";
        EXPECT_LT(above, 0.1f) << "floating off the surface";
        // Its face follows the trough's side: along the track's heading and the slope there.
        const float h = 0.01f;
        const float slope = (TrackSurfaceHeight(s + h) - TrackSurfaceHeight(s - h)) / (2 * h);
        const Vec3 n = shadow.transform().up();
        EXPECT_NEAR(Dot(n, m.forward()), 0, 1e-3f);
        EXPECT_NEAR(std::atan2(-Dot(n, m.right()), Dot(n, m.up())), std::atan(slope), 1e-3f);
    }
}

TEST_F(BallShadowTest, FadesAndWidensWithHeightAndGoesWithTheBall) {
    BallAt(0, 0);
    const float ground = Darkness();
    const float groundSize = shadow.transform().lossyScale().x;
    EXPECT_NEAR(ground, 0.8f, 1e-4f);
    BallAt(0, 5);
    EXPECT_LT(Darkness(), ground * 0.7f);
    EXPECT_GT(Darkness(), 0.1f) << "gone at a jump's apex";
    EXPECT_GT(shadow.transform().lossyScale().x, groundSize * 1.3f);
    BallAt(0, 50);
    EXPECT_NEAR(Darkness(), 0, 1e-4f);

    ball.GetComponent<MeshRenderer>()->enabled = false;
    BallAt(0, 0);
    EXPECT_FALSE(shadow.GetComponent<MeshRenderer>()->enabled);
    ball.GetComponent<MeshRenderer>()->enabled = true;
    BallAt(0, 0);
    EXPECT_TRUE(shadow.GetComponent<MeshRenderer>()->enabled);
}

}  // namespace
}  // namespace rw
