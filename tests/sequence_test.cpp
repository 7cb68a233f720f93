#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// Counts how many of its kind are alive, so a test can see a sequence's locals torn down.
struct Guard {
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    ~Guard() { --*alive; }
};

class Host : public Behaviour {
public:
    std::vector<std::string> steps;
    int guards = 0;

    Sequence Countdown() {
        Guard g(&guards);
        steps.push_back("3@" + std::to_string(time().frameCount));
        co_await WaitForSeconds(1);
        steps.push_back("2@" + std::to_string(time().frameCount));
        co_await WaitForSeconds(1);
        steps.push_back("1@" + std::to_string(time().frameCount));
        co_await WaitForSeconds(1);
        steps.push_back("done@" + std::to_string(time().frameCount));
    }

    Sequence StopsItsOwnObject() {
        Guard g(&guards);
        steps.push_back("before");
        StopAllSequences();
        co_await WaitForNextFrame{};
        steps.push_back("never");
    }

    Sequence Nested() {
        steps.push_back("outer");
        StartSequence(Countdown());
        co_await WaitForSeconds(0);
        steps.push_back("outer again@" + std::to_string(time().frameCount));
    }
};

class SequenceTest : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine.Frame(1.0 / 60.0);
    }
    MemoryStore store;
    Engine engine{store};
    GameObject& object = engine.scene().CreateObject("ball");
    Host& host = object.AddComponent<Host>();
};

TEST_F(SequenceTest, FirstStepRunsInsideStartAndWaitsAreGameSeconds) {
    Sequence s = host.Countdown();
    EXPECT_TRUE(host.steps.empty()) << "a sequence does nothing until started";
    SequenceId id = host.StartSequence(std::move(s));
    EXPECT_EQ(host.steps, (std::vector<std::string>{"3@0"}));
    EXPECT_TRUE(engine.sequences().IsRunning(id));
    Frames(180);
    // At 60 frames a second, one second of game time has passed at frames 60, 120 and 180.
    EXPECT_EQ(host.steps, (std::vector<std::string>{"3@0", "2@60", "1@120", "done@180"}));
    EXPECT_FALSE(engine.sequences().IsRunning(id));
    EXPECT_EQ(host.guards, 0);
}

TEST_F(SequenceTest, StoppingEndsEverySequenceOfTheObjectAtOnce) {
    host.StartSequence(host.Countdown());
    host.StartSequence(host.Countdown());
    auto& other = engine.scene().CreateObject("other").AddComponent<Host>();
    other.StartSequence(other.Countdown());
    Frames(70);
    EXPECT_EQ(host.guards, 2);

    host.StopAllSequences();
    EXPECT_EQ(host.guards, 0) << "the sequences' locals are gone at once";
    EXPECT_EQ(engine.sequences().RunningCount(&object), 0u);
    Frames(200);
    EXPECT_EQ(host.steps.size(), 4u) << "two steps each before the stop, nothing after";
    EXPECT_EQ(other.steps.size(), 4u) << "another object's sequence runs on";
}

TEST_F(SequenceTest, ASequenceMayStopItsOwnObject) {
    host.StartSequence(host.StopsItsOwnObject());
    EXPECT_EQ(host.guards, 0);
    Frames(5);
    EXPECT_EQ(host.steps, (std::vector<std::string>{"before"}));
}

TEST_F(SequenceTest, DeactivatingOrDestroyingTheObjectEndsItsSequences) {
    host.StartSequence(host.Countdown());
    object.SetActive(false);
    EXPECT_EQ(host.guards, 0);
    object.SetActive(true);
    host.StartSequence(host.Countdown());
    engine.scene().Destroy(object);
    Frames(1);
    EXPECT_EQ(engine.sequences().RunningCount(), 0u);
}

TEST_F(SequenceTest, SequencesStartedInsideOthersRunTheirFirstStepAtOnce) {
    host.StartSequence(host.Nested());
    EXPECT_EQ(host.steps, (std::vector<std::string>{"outer", "3@0"}));
    Frames(1);
    EXPECT_EQ(host.steps.back(), "outer again@1") << "a zero wait still waits for the next frame";
}

}  // namespace
}  // namespace rw
