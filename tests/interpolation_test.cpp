#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Interpolation.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// Moves one unit along z per fixed step and notes where each step found it.
class Stepper : public Behaviour {
public:
    std::vector<float> seen;
    void FixedUpdate() override {
        seen.push_back(transform().position().z);
        transform().SetPosition(transform().position() + Vec3{0, 0, 1});
    }
};

class InterpolationTest : public ::testing::Test {
protected:
    InterpolationTest() {
        engine.interpolation().SetEnabled(true);
        object.AddComponent<Interpolated>();
    }
    MemoryStore store;
    Engine engine{store};
    GameObject& object = engine.scene().CreateObject("ball");
    Stepper& stepper = object.AddComponent<Stepper>();
};

TEST_F(InterpolationTest, FramesSeeMotionBetweenStepsAndStepsSeeTheTruth) {
    const double step = engine.time().fixedDeltaTime;
    engine.Frame(step);  // one step: 0 -> 1
    engine.Frame(step * 0.25);
    EXPECT_NEAR(object.transform().position().z, 0.25f, 1e-5) << "a quarter of the way from 0 to 1";
    engine.Frame(step * 0.5);
    EXPECT_NEAR(object.transform().position().z, 0.75f, 1e-5);
    engine.Frame(step * 0.5);  // the next step runs: it must find the object at 1, not at 0.75
    EXPECT_EQ(stepper.seen, (std::vector<float>{0, 1}));
    EXPECT_NEAR(object.transform().position().z, 1.25f, 1e-5);
}

TEST_F(InterpolationTest, AMoveMadeBetweenStepsIsKeptAndJumpsAreNotSmoothed) {
    const double step = engine.time().fixedDeltaTime;
    engine.Frame(step);
    engine.Frame(step * 0.5);
    object.transform().SetPosition({0, 0, 50});  // the game moves it outside the fixed steps
    engine.Frame(step * 0.5);
    EXPECT_EQ(stepper.seen.back(), 50);
    // The step ran at the end of that frame, so the frame shows the start of it: where the game
    // put the object, with no slide from the old place.
    EXPECT_NEAR(object.transform().position().z, 50, 1e-5);

    engine.interpolation().SetEnabled(false);
    engine.Frame(step * 0.5);
    EXPECT_NEAR(object.transform().position().z, 51, 1e-5)
        << "switched off, frames see the true pose";
}

// What reaches the simulation at the start of a frame (a revive video's end, a tap) finds the
// true poses, as it would headless, not the in-between one the last frame showed.
TEST_F(InterpolationTest, TheFramesOwnHandlersSeeTheTruePoses) {
    class Watcher final : public RewardedVideoService {
    public:
        explicit Watcher(const Transform& t) : t_(t) {}
        void Initialize(const std::string&, bool) override {}
        void AddListener(RewardedVideoListener*) override {}
        void RemoveListener(RewardedVideoListener*) override {}
        bool IsReady() override { return false; }
        void Show(const std::string&) override {}
        void Update(Engine&, double) override { seen.push_back(t_.position().z); }
        std::vector<float> seen;

    private:
        const Transform& t_;
    };
    auto watcher = std::make_unique<Watcher>(object.transform());
    Watcher& w = *watcher;
    engine.SetAds(std::move(watcher));
    const double step = engine.time().fixedDeltaTime;
    engine.Frame(step);  // one step, 0 -> 1, shown at its start: 0
    EXPECT_NEAR(object.transform().position().z, 0, 1e-5);
    engine.Frame(step * 0.5);
    EXPECT_EQ(w.seen, (std::vector<float>{0, 1}));
    EXPECT_EQ(stepper.seen, (std::vector<float>{0}));
}

}  // namespace
}  // namespace rw
