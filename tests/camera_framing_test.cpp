// The run's camera keeps the ball readable in every window shape a phone or a desktop gives it:
// the real game scene, a run started as a player starts it, and the ball's box at full tilt and at
// a jump's apex projected through the run camera as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "effects/CameraRig.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"

namespace rw {
namespace {

namespace sv = scene_values;

constexpr double kFrame = 1.0 / 60;
constexpr float kApex = 5.0f;  // a jump's height: its take-off speed squared over twice gravity

struct Window {
    const char* name;
    int width, height;
};
constexpr Window kWindows[] = {
    {"9:21", 360, 840}, {"9:20", 432, 960},  {"9:16", 450, 800},
    {"3:4", 600, 800},  {"16:9", 1280, 720},
};

// Where the ball's centre is, from the lane markers: -1 full tilt left, 1 right, and its height
// above the rolling ball.
struct Pose {
    const char* name;
    float tilt;
    float lift;
};
constexpr Pose kPoses[] = {
    {"full tilt left", -1, 0},
    {"full tilt right", 1, 0},
    {"jump apex", 0, kApex},
    {"apex at full tilt left", -1, kApex},
    {"apex at full tilt right", 1, kApex},
};

// A point's place in the window in pixels, y down, and whether it lies in front of the camera.
struct Projected {
    float x, y;
    bool ahead;
};

Projected Project(const Transform& cam, float fovY, int width, int height, Vec3 p) {
    const Vec3 d = p - cam.position();
    const float x = Dot(d, cam.right()), y = Dot(d, cam.up()), z = Dot(d, cam.forward());
    const float halfY = std::tan(fovY * kDegToRad * 0.5f);
    const float halfX = halfY * static_cast<float>(width) / static_cast<float>(height);
    const float nx = x / (z * halfX), ny = y / (z * halfY);
    return {(nx + 1) * 0.5f * static_cast<float>(width),
            (1 - ny) * 0.5f * static_cast<float>(height), z > 0};
}

class CameraFraming : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }

    void StartRun(const Window& w) {
        engine.reset();
        store = std::make_unique<MemoryStore>();
        store->SetInt("IsGameNew", 1);
        engine = std::make_unique<Engine>(*store, 6);
        engine->input().SetDisplaySize(w.width, w.height);
        engine->ui().SetScreenSize(w.width, w.height);
        RegisterScenes(*engine);
        ASSERT_TRUE(engine->LoadSceneNow(kGameScene));
        Frames(60);
        GameObject* start = engine->scene().Find("StartButton");
        ASSERT_NE(start, nullptr);
        Rect r;
        ASSERT_TRUE(engine->ui().ScreenRect(*start, r));
        engine->input().QueuePointer(1, PointerPhase::Down, r.center());
        Frames(4);
        engine->input().QueuePointer(1, PointerPhase::Up, r.center());
        Frames(60);
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine->Frame(kFrame);
    }

    std::unique_ptr<MemoryStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(CameraFraming, BallAndRailsStayInViewAndBelowTheScore) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        StartRun(w);
        Scene& scene = engine->scene();
        const Top* top = scene.FindObjectOfType<Top>(true);
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(top->isGamePlaying);
        const Camera* camera = scene.Find("MainCamera")->GetComponent<Camera>();
        const Transform& cam = camera->transform();
        const Transform& middle = scene.Find("middle")->transform();
        Rect score;
        ASSERT_TRUE(engine->ui().ScreenRect(*scene.Find("ScoreText"), score));

        auto project = [&](Vec3 p) {
            return Project(cam, camera->fieldOfView, w.width, w.height, p);
        };
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE(pose.name);
            const char* edge = pose.tilt < 0 ? "left" : "right";
            const Vec3 lane =
                pose.tilt == 0 ? middle.position() : scene.Find(edge)->transform().position();
            const Vec3 centre = lane + Vec3{0, sv::dummy + pose.lift, 0};
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
            for (float dx : {-1.0f, 1.0f})
                for (float dy : {-1.0f, 1.0f})
                    for (float dz : {-1.0f, 1.0f}) {
                        const Projected p = project(centre + Vec3{dx, dy, dz} * sv::kBallRadius);
                        ASSERT_TRUE(p.ahead);
                        left = std::min(left, p.x);
                        right = std::max(right, p.x);
                        top = std::min(top, p.y);
                        bottom = std::max(bottom, p.y);
                    }
            EXPECT_GE(left, 0);
            EXPECT_LE(right, static_cast<float>(w.width));
            EXPECT_GT(top, score.y + score.h) << "the ball reaches the score";
            EXPECT_LE(bottom, static_cast<float>(w.height));
        }
        // Both rails beside the ball (4 units out and 1.2 up, outside the outer lanes' coins and
        // mines), with their own thickness.
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 rail =
                middle.position() + middle.right() * (side * 4.15f) + middle.up() * 1.22f;
            const Projected p = project(rail);
            EXPECT_TRUE(p.ahead);
            EXPECT_GE(p.x, 0) << "the left rail is out of view";
            EXPECT_LE(p.x, static_cast<float>(w.width)) << "the right rail is out of view";
        }
    }
}

// The lens keeps its vertical view in wide windows and widens it in narrow ones, so what it shows
// across never drops below the least asked for.
TEST(CameraLens, FitsTheNarrowerSide) {
    const float wide = FittedFieldOfView(60, 50, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(wide, 60);
    for (float aspect : {9.0f / 21, 9.0f / 16, 3.0f / 4, 1.0f}) {
        const float v = FittedFieldOfView(60, 56, aspect);
        const float across = 2 * std::atan(std::tan(v * kDegToRad / 2) * aspect) * kRadToDeg;
        EXPECT_GE(v, 60) << aspect;
        EXPECT_NEAR(across,
                    std::max(56.0f, 2 * std::atan(std::tan(30 * kDegToRad) * aspect) * kRadToDeg),
                    1e-3f)
            << aspect;
    }
    EXPECT_FLOAT_EQ(FittedFieldOfView(60, 56, 0), 60) << "no window size yet";
}

}  // namespace
}  // namespace rw
