/*
 * Drives a real Engine over an in-memory store and checks when scene objects get their hooks, when
 * searches find them and when they go away. Recorder components append "object.hook" strings to
 * the fixture's list through a global pointer, so a test compares whole sequences, order included.
 * Several tests clear that list between phases to look at one step at a time. Time moves by the
 * seconds passed to Engine::Frame, so the tests do not depend on the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// Set only while a SceneTest runs. Note drops the call when it is null.
std::vector<std::string>* g_calls = nullptr;

void Note(const Behaviour& b, const char* hook) {
    if (g_calls) g_calls->push_back(b.gameObject().name() + "." + hook);
}

// Notes every hook it gets.
class Recorder : public Behaviour {
public:
    int copiedValue = 0;
    void Awake() override { Note(*this, "Awake"); }
    void OnEnable() override { Note(*this, "OnEnable"); }
    void Start() override { Note(*this, "Start"); }
    void FixedUpdate() override { Note(*this, "FixedUpdate"); }
    void Update() override { Note(*this, "Update"); }
    void LateUpdate() override { Note(*this, "LateUpdate"); }
    void OnDisable() override { Note(*this, "OnDisable"); }
    void OnDestroy() override { Note(*this, "OnDestroy"); }
};

// Same hooks, set up earlier than everything else.
class EarlyRecorder : public Recorder {
public:
    // Lower orders run first. The value hides nothing in Recorder, which declares no order of its
    // own, and -10 is enough to put this class ahead of it.
    static constexpr int kExecutionOrder = -10;
};

// Only set-up hooks: never called per frame.
class Quiet : public Behaviour {
public:
    void Start() override { Note(*this, "Start"); }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls = &calls; }
    // The list is declared after the engine and so destroyed before it. Clearing the pointer here
    // keeps a hook that fires during the engine's destruction from writing to a dead vector.
    void TearDown() override { g_calls = nullptr; }

    MemoryStore store;
    Engine engine{store};
    Scene& scene = engine.scene();
    std::vector<std::string> calls;
};

TEST_F(SceneTest, SetUpRunsInExecutionOrderBeforeTheFirstFrame) {
    engine.RegisterScene(1, [](Scene& s) {
        // Created first on purpose: creation order and execution order disagree, so the expected
        // list shows which one wins.
        s.CreateObject("late").AddComponent<Recorder>();
        s.CreateObject("early").AddComponent<EarlyRecorder>();
        s.CreateObject("quiet").AddComponent<Quiet>();
    });
    ASSERT_TRUE(engine.LoadSceneNow(1));
    // Creation hooks wait for the whole scene; then every Start, before any frame runs.
    EXPECT_EQ(calls, (std::vector<std::string>{"early.Awake", "early.OnEnable", "late.Awake",
                                               "late.OnEnable", "early.Start", "late.Start",
                                               "quiet.Start"}));
    calls.clear();
    // One fixed step is 0.02 s, so this frame holds exactly one FixedUpdate per recorder. Quiet
    // overrides no per-frame hook and leaves no entry.
    engine.Frame(0.02);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"early.FixedUpdate", "late.FixedUpdate", "early.Update",
                                        "late.Update", "early.LateUpdate", "late.LateUpdate"}));
}

TEST_F(SceneTest, InstantiatedCopiesWakeAtOnceAndStartNextFrame) {
    GameObject& templ = scene.CreateTemplate("coin");
    templ.SetTag("Coin");
    templ.transform().SetLocalEulerAngles({0, 45, 0});
    // Changed on the template before copying, so the 7 found on the copy shows that field values
    // are carried over, not just component types.
    templ.AddComponent<Recorder>().copiedValue = 7;
    GameObject& marker = scene.CreateObject("end", &templ.transform());
    marker.transform().SetLocalPosition({0, 0, 3});
    EXPECT_EQ(scene.FindWithTag("Coin"), nullptr) << "templates are not part of the scene";
    EXPECT_TRUE(calls.empty());

    GameObject& copy = scene.Instantiate(templ, Vec3{1, 2, 3});
    EXPECT_EQ(calls, (std::vector<std::string>{"coin.Awake", "coin.OnEnable"}));
    EXPECT_EQ(copy.GetComponent<Recorder>()->copiedValue, 7);
    EXPECT_EQ(copy.transform().position(), (Vec3{1, 2, 3}));
    EXPECT_LT(AngleBetween(copy.transform().rotation(), Quat::Identity()), 1e-3f)
        << "placed with no rotation";
    ASSERT_EQ(copy.transform().childCount(), 1);
    // The marker's local z of 3 is added to the copy's z of 3. Had the copy kept the template's 45
    // degree turn, the result would be about 5.12.
    EXPECT_NEAR(copy.transform().GetChild(0)->position().z, 6, 1e-5);
    EXPECT_EQ(scene.FindWithTag("Coin"), &copy);

    GameObject& parent = scene.CreateObject("piece");
    parent.transform().SetPosition({10, 0, 0});
    // Given a parent instead of a position, Instantiate leaves the local rotation alone, while the
    // call with a position replaced it.
    GameObject& child = scene.Instantiate(templ, parent.transform());
    EXPECT_EQ(child.transform().parent(), &parent.transform());
    EXPECT_LT(AngleBetween(child.transform().localRotation(), Quat::Euler(0, 45, 0)), 1e-3f)
        << "a child copy keeps the template's local pose";

    calls.clear();
    // Both copies start before either one updates, although they were instantiated by separate
    // calls.
    engine.Frame(0.01);  // no fixed step yet
    EXPECT_EQ(calls,
              (std::vector<std::string>{"coin.Start", "coin.Start", "coin.Update", "coin.Update",
                                        "coin.LateUpdate", "coin.LateUpdate"}));
}

TEST_F(SceneTest, DestroyWaitsForTheEndOfTheFrameAndTakesChildren) {
    GameObject& piece = scene.CreateObject("piece");
    piece.AddComponent<Quiet>();
    GameObject& coin = scene.CreateObject("coin", &piece.transform());
    coin.SetTag("Coin");
    coin.AddComponent<Recorder>();
    // A frame of no length lets the waiting Start hooks run, so they cannot turn up in the list
    // checked after the destroy.
    engine.Frame(0.0);
    // An ObjectRef tests false as soon as its object is marked for destruction, but
    // getEvenIfDestroying still reaches the object until the frame ends.
    ObjectRef pieceRef = &piece, coinRef = &coin;
    const std::size_t before = scene.objectCount();
    calls.clear();

    scene.Destroy(piece);
    EXPECT_FALSE(pieceRef);
    EXPECT_FALSE(coinRef) << "children go with their parent";
    EXPECT_EQ(scene.FindWithTag("Coin"), nullptr);
    EXPECT_EQ(scene.objectCount(), before) << "still there until the end of the frame";
    EXPECT_EQ(coinRef.getEvenIfDestroying(), &coin);
    EXPECT_TRUE(calls.empty());

    engine.Frame(0.01);
    // Two fewer: the piece and the coin below it. The piece leaves no entry in the list because
    // Quiet notes nothing but Start.
    EXPECT_EQ(scene.objectCount(), before - 2);
    EXPECT_EQ(coinRef.getEvenIfDestroying(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"coin.OnDisable", "coin.OnDestroy"}))
        << "no update for a destroyed object, then its tear-down";
}

TEST_F(SceneTest, DeactivationHidesObjectsAndHoldsBackStart) {
    GameObject& screen = scene.CreateObject("screen");
    screen.SetTag("Menu");
    GameObject& button = scene.CreateObject("button", &screen.transform());
    button.AddComponent<Recorder>();
    // Only the parent is switched off. The button keeps its own active flag and is inactive
    // through the hierarchy, so the two queries below differ.
    screen.SetActive(false);
    engine.Frame(0.02);
    EXPECT_FALSE(button.activeInHierarchy());
    EXPECT_TRUE(button.activeSelf());
    EXPECT_EQ(scene.FindWithTag("Menu"), nullptr);
    // The second argument makes the search include inactive objects.
    EXPECT_EQ(scene.FindWithTag("Menu", true), &screen);
    EXPECT_EQ(scene.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(scene.FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"button.Awake", "button.OnEnable", "button.OnDisable"}))
        << "created active, switched off before its first frame: no Start, no updates";

    calls.clear();
    screen.SetActive(true);
    engine.Frame(0.02);
    // Awake is not repeated on reactivation. The Start held back so far now runs, before the first
    // FixedUpdate.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"button.OnEnable", "button.Start", "button.FixedUpdate",
                                        "button.Update", "button.LateUpdate"}));
    EXPECT_EQ(scene.FindGameObjectsWithTag("Menu").size(), 1u);
}

TEST_F(SceneTest, SurvivorsOutliveSceneLoadsWhichWaitForTheFrameEnd) {
    int builds = 0;
    engine.RegisterScene(1, [&](Scene& s) {
        ++builds;
        s.CreateObject("level").AddComponent<Quiet>();
    });
    engine.LoadSceneNow(1);
    GameObject& music = scene.CreateObject("music");
    scene.DontDestroyOnLoad(music);
    // Refers to the first build's object. A search by name after the reload finds the new build's
    // object instead, so this reference is what shows that the old one went.
    ObjectRef level = scene.Find("level");
    ASSERT_TRUE(level);

    engine.LoadScene(1);
    EXPECT_TRUE(level) << "loading waits for the end of the frame";
    // The deferred load happens inside this frame, which raises the build count from 1 to 2.
    engine.Frame(0.02);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(level);
    EXPECT_EQ(scene.Find("music"), &music);
    EXPECT_NE(scene.Find("level"), nullptr) << "the new scene's own copy";
    log::Capture log(log::Level::Error);
    // An unregistered number is reported by a false result and a logged error.
    EXPECT_FALSE(engine.LoadSceneNow(42));
    EXPECT_TRUE(log.Contains(log::Level::Error, "no scene number 42"));
}

TEST_F(SceneTest, FixedStepsFollowTheClockAndLongFramesAreClamped) {
    struct Counter : Behaviour {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    auto& c = scene.CreateObject("c").AddComponent<Counter>();
    // Sixty frames of 1/60 s make one second, or 50 steps of 0.02 s. Each frame is shorter than a
    // step, so the remainder has to carry over from frame to frame.
    for (int k = 0; k < 60; ++k) engine.Frame(1.0 / 60.0);
    EXPECT_EQ(c.steps, 50);
    EXPECT_NEAR(engine.time().time, 1.0, 1e-9);

    // A 5-second stall counts as one maximum-length frame.
    engine.Frame(5.0);
    // Adding 0.5 before the cast rounds to the nearest whole step. The cast alone would lose a
    // step when the float quotient falls just below a whole number.
    EXPECT_EQ(c.steps,
              50 + static_cast<int>(engine.time().maximumDeltaTime / engine.time().fixedDeltaTime +
                                    0.5f));
    EXPECT_NEAR(engine.time().time, 1.0 + engine.time().maximumDeltaTime, 1e-6);
    // Unscaled time is not clamped: 1 s of short frames plus the full 5 s.
    EXPECT_NEAR(engine.time().unscaledTime, 6.0, 1e-9);
}

}  // namespace
}  // namespace rw
