/*
 * Tests the coroutine sequences that game components start and the engine resumes frame by frame.
 * The Host component offers sequences that log a word with the frame number at each step, and a
 * Guard local in some of them shows when a sequence's locals are destroyed. The tests start these
 * sequences, advance the engine by fixed time steps, and compare the log with the expected frames.
 * Between them they cover timing at several frame rates, stopping, deactivating and destroying
 * objects, and starting one sequence from another or from Update.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// Counts how many of its kind are alive, so a test can see a sequence's locals torn down.
struct Guard {
    // Points at a counter inside the Host, which has to outlive the guard. A copied Guard would
    // count down without having counted up, so it is kept as a plain local.
    int* alive;
    explicit Guard(int* a) : alive(a) { ++*alive; }
    ~Guard() { --*alive; }
};

class Host : public Behaviour {
public:
    std::vector<std::string> steps;
    int guards = 0;

    // The guard is built when the first step runs, not when the sequence object is made, and lives
    // in the coroutine's frame across the waits. It goes when the body ends or the suspended
    // sequence is destroyed.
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
        // The body is still running during this call, and a coroutine can be destroyed only while
        // suspended. The wait below is therefore the first point where it can be torn down, and
        // "never" must not be logged.
        StopAllSequences();
        co_await WaitForNextFrame{};
        steps.push_back("never");
    }

    // Frames at which each timed wait started and ended.
    std::vector<std::pair<std::int64_t, std::int64_t>> waits;
    // Pairs are added as waits end, so the list is in order of ending and a wait that never ends
    // leaves no entry.
    Sequence Timed(float seconds) {
        const std::int64_t start = time().frameCount;
        co_await WaitForSeconds(seconds);
        waits.emplace_back(start, time().frameCount);
    }

    Sequence Nested() {
        steps.push_back("outer");
        // The inner sequence runs up to its first wait before this call returns, so its "3" is
        // logged ahead of anything further from the outer one.
        StartSequence(Countdown());
        co_await WaitForSeconds(0);
        steps.push_back("outer again@" + std::to_string(time().frameCount));
    }
};

// Starts a sequence from its own per-frame step, on one frame.
class StartsInUpdate : public Behaviour {
public:
    std::int64_t onFrame = 3;
    std::vector<std::string> steps;

    void Update() override {
        // Testing for equality starts the sequence on one frame only; a "greater or equal" test
        // would start another on each later frame.
        if (time().frameCount == onFrame) StartSequence(NextFrames());
    }

    Sequence NextFrames() {
        steps.push_back("start@" + std::to_string(time().frameCount));
        co_await WaitForNextFrame{};
        steps.push_back("next@" + std::to_string(time().frameCount));
        co_await WaitForSeconds(0);
        steps.push_back("zero@" + std::to_string(time().frameCount));
    }
};

class SequenceTest : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine.Frame(1.0 / 60.0);
    }
    // Order matters: the engine is built on the store, and the object and host come out of the
    // engine. Members are destroyed in reverse, so the store outlasts the engine.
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
    // A second object with the same sequence shows that a stop reaches only the object it is
    // called on.
    auto& other = engine.scene().CreateObject("other").AddComponent<Host>();
    other.StartSequence(other.Countdown());
    // Frame 70 lies past the first one-second wait, which ends at frame 60, so each countdown has
    // logged two steps.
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
    // The count is asked of the engine rather than of host, since host belongs to the object just
    // destroyed.
    EXPECT_EQ(engine.sequences().RunningCount(), 0u);
}

TEST_F(SequenceTest, SequencesStartedInsideOthersRunTheirFirstStepAtOnce) {
    host.StartSequence(host.Nested());
    EXPECT_EQ(host.steps, (std::vector<std::string>{"outer", "3@0"}));
    Frames(1);
    EXPECT_EQ(host.steps.back(), "outer again@1") << "a zero wait still waits for the next frame";
}

TEST(SequenceFrameRates, AWaitEndsOnTheFrameThatReachesIt) {
    for (int hz : {144, 90, 60, 30}) {
        SCOPED_TRACE(std::to_string(hz) + " frames a second");
        MemoryStore store;
        Engine engine{store};
        Host& host = engine.scene().CreateObject("ball").AddComponent<Host>();
        // Summed frame steps drift from whole seconds differently from frame to frame: a 3 s wait
        // starts on each frame of the first 4 s.
        host.StartSequence(host.Countdown());
        // At 60 frames a second this starts 240 waits, on frames 0 to 239, and each must last
        // exactly 180 frames.
        for (int k = 0; k < 4 * hz; ++k) {
            host.StartSequence(host.Timed(3));
            engine.Frame(1.0 / hz);
        }
        // The last wait starts at frame 4 * hz - 1 and is due at 7 * hz - 1. These frames run on
        // to 7 * hz + 1, so a wait that ends slightly late is still recorded and reported as
        // wrong.
        for (int k = 0; k < 3 * hz + 1; ++k) engine.Frame(1.0 / hz);
        auto at = [](const char* step, int frame) { return step + ("@" + std::to_string(frame)); };
        EXPECT_EQ(host.steps, (std::vector<std::string>{at("3", 0), at("2", hz), at("1", 2 * hz),
                                                        at("done", 3 * hz)}));
        ASSERT_EQ(host.waits.size(), static_cast<std::size_t>(4 * hz));
        int wrong = 0;
        // Every mismatch is counted but only the first is printed, so a systematic error does not
        // flood the log with hundreds of lines.
        for (auto [start, end] : host.waits)
            if (end - start != 3 * hz && wrong++ == 0) {
                ADD_FAILURE() << "a 3 s wait from frame " << start << " ended at frame " << end;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SequenceTest, AWaitStartedInsideUpdateEndsInALaterFrame) {
    auto& starter = object.AddComponent<StartsInUpdate>();
    // The sequence starts during frame 3, so its next-frame wait must not be resumed later within
    // that same frame.
    Frames(6);
    EXPECT_EQ(starter.steps, (std::vector<std::string>{"start@3", "next@4", "zero@5"}));
}

}  // namespace
}  // namespace rw
