/*
 * Builds small scenes of colliders, steps the engine and checks which trigger callbacks the
 * objects' behaviours receive. A Listener turns each callback into a line such as "ball enter
 * coin" in the log that g_events points at, and the tests compare that log with the expected
 * lines, order included. Step empties the log first, so what is read after it belongs to that one
 * step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/physics/Colliders.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

// Listeners are made by AddComponent without arguments, so they reach the running test's log
// through this pointer. While it is null, Note drops the event.
std::vector<std::string>* g_events = nullptr;

class Listener : public Behaviour {
public:
    void OnTriggerEnter(GameObject& other) override { Note("enter", other); }
    void OnTriggerStay(GameObject& other) override { Note("stay", other); }

private:
    void Note(const char* what, GameObject& other) {
        if (g_events) g_events->push_back(gameObject().name() + " " + what + " " + other.name());
    }
};

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }

    GameObject& Sphere(const char* name, Vec3 at, float radius, bool moving, bool listens = true) {
        GameObject& o = engine.scene().CreateObject(name);
        o.transform().SetPosition(at);
        auto& c = o.AddComponent<SphereCollider>();
        c.radius = radius;
        c.SetMoving(moving);
        if (listens) o.AddComponent<Listener>();
        return o;
    }
    // One fixed step and the frame around it.
    void Step() {
        events.clear();
        engine.Frame(engine.time().fixedDeltaTime);
    }

    // The engine is built on the store, so the store must be declared first and outlives it. The
    // event log is destroyed before the engine, which is why TearDown has to null g_events by
    // then.
    MemoryStore store;
    Engine engine{store};
    std::vector<std::string> events;
};

TEST_F(TriggerTest, EnterOnFirstTouchStayWhileTouchingBothSidesTold) {
    // The radii add up to 1: at z -3 the spheres are apart, at -0.8 they overlap, at 3 they are
    // apart again and at x 0.9 they overlap once more.
    GameObject& ball = Sphere("ball", {0, 0, -3}, 0.5f, true);
    Sphere("coin", {0, 0, 0}, 0.5f, false);
    Step();
    EXPECT_TRUE(events.empty());

    ball.transform().SetPosition({0, 0, -0.8f});
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"ball enter coin", "coin enter ball",
                                                "ball stay coin", "coin stay ball"}));
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"ball stay coin", "coin stay ball"}));

    ball.transform().SetPosition({0, 0, 3});
    Step();
    EXPECT_TRUE(events.empty());
    ball.transform().SetPosition({0.9f, 0, 0});
    Step();
    EXPECT_EQ(events.front(), "ball enter coin") << "touching again is a new contact";
}

TEST_F(TriggerTest, StandingCollidersMeetOnceTheyAppear) {
    // A coin laid where a mine already stands: both stand still, yet the contact is seen.
    Sphere("mine", {5, 0, 5}, 0.7f, false, false);
    Step();
    // The centres are 0.5 apart against radii of 0.7 + 0.5. The mine has no Listener, so the log
    // holds the coin's side alone.
    GameObject& coin = Sphere("coin", {5, 0.5f, 5}, 0.5f, false);
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"coin enter mine", "coin stay mine"}));
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"coin stay mine"}));

    // Caught by the magnet, the coin moves: the same contact goes on, no second enter.
    coin.GetComponent<SphereCollider>()->SetMoving(true);
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"coin stay mine"}));
    coin.transform().SetPosition({5, 0.5f, 9});
    Step();
    EXPECT_TRUE(events.empty());

    std::size_t before = engine.triggers().colliderCount();
    engine.scene().Destroy(coin);
    Step();
    EXPECT_EQ(engine.triggers().colliderCount(), before - 1);
}

TEST_F(TriggerTest, LayersDisabledAndInactiveCollidersDoNotTouch) {
    GameObject& ball = Sphere("ball", {0, 0, 0}, 0.5f, true);
    ball.GetComponent<SphereCollider>()->layer = kLayerPlayer;
    // Clearing one bit in the ball's mask is enough: the magnet's own mask is left as it was, yet
    // the last check expects silence from its side too.
    ball.GetComponent<SphereCollider>()->mask = ~(1u << kLayerMagnet);
    GameObject& magnet = Sphere("magnet", {0, 0, 0}, 6, true);
    magnet.GetComponent<SphereCollider>()->layer = kLayerMagnet;
    GameObject& off = Sphere("off", {0.2f, 0, 0}, 0.5f, false);
    off.GetComponent<SphereCollider>()->enabled = false;
    GameObject& hidden = Sphere("hidden", {-0.2f, 0, 0}, 0.5f, false);
    hidden.SetActive(false);
    Step();
    for (const std::string& e : events) {
        EXPECT_EQ(e.find("ball enter magnet"), std::string::npos) << e;
        EXPECT_EQ(e.find("off"), std::string::npos) << e;
        EXPECT_EQ(e.find("hidden"), std::string::npos) << e;
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(TriggerTest, SphereAgainstTurnedAndScaledBox) {
    // A barrier 4 wide, 1 high, 0.5 deep, turned 90 degrees: its long side now runs along z.
    GameObject& barrier = engine.scene().CreateObject("barrier");
    barrier.transform().SetPosition({10, 0, 0});
    barrier.transform().SetEulerAngles({0, 90, 0});
    barrier.transform().SetLocalScale({2, 1, 1});
    // Scaling makes the half extents 2, 0.5 and 0.25, and the turn lays the 2 along z. So z 1.8 is
    // inside, while x 11 is 0.75 from the side, beyond the ball's 0.3. Without the turn both
    // results would swap.
    barrier.AddComponent<BoxCollider>().size = {2, 1, 0.5f};
    GameObject& ball = Sphere("ball", {10, 0, 1.8f}, 0.3f, true);
    Step();
    EXPECT_EQ(events.front(), "ball enter barrier") << "inside the turned box's length";
    ball.transform().SetPosition({11.0f, 0, 0});
    Step();
    EXPECT_TRUE(events.empty()) << "beside its thin side";
}

TEST_F(TriggerTest, HandlersMayDestroyWhatTheyTouch) {
    struct Collector : Behaviour {
        int taken = 0;
        void OnTriggerEnter(GameObject& other) override {
            ++taken;
            scene().Destroy(other);
        }
    };
    GameObject& ball = engine.scene().CreateObject("ball");
    auto& c = ball.AddComponent<SphereCollider>();
    c.SetMoving(true);
    auto& collector = ball.AddComponent<Collector>();
    for (int k = 0; k < 3; ++k)
        Sphere(("coin" + std::to_string(k)).c_str(), {0.1f * k, 0, 0}, 0.5f, false).SetTag("Coin");
    Step();
    Step();
    // Exactly 3 means that destroying a coin inside the handler made the engine neither skip
    // another coin nor report one twice.
    EXPECT_EQ(collector.taken, 3);
    EXPECT_EQ(engine.scene().FindWithTag("Coin"), nullptr);
    EXPECT_EQ(engine.triggers().colliderCount(), 1u);
}

}  // namespace
}  // namespace rw
