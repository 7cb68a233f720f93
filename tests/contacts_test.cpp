// What the ball's contacts do on the real game scene: every tag in every state of the ball, the
// two power-ups' timers and the slow-down's fade, and the coins' own rules (a coin lying in a mine,
// a caught coin flying across one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "pickups/Coin.h"
#include "pickups/Coins.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Colliders.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/HighScoreShowCurrentCoins.h"
#include "track/TrackManager2.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace sv = scene_values;

constexpr double kFrame = 1.0 / 60;
constexpr int kStoredBefore = 7;

// The game scene on a memory store, with the generated track cleared of everything the ball could
// touch: whatever touches it in these tests is what the test put down.
class Game {
public:
    // Doubled coins come the way a rainbow run gets them: from the stored reward at scene load.
    Game(bool doubleCoins, std::optional<int> storedCoins) : engine_(store_, 7) {
        store_.SetInt(prefkeys::kIsGameNew, 1);
        store_.SetInt(prefkeys::kNeonRainbow, doubleCoins ? 1 : 0);
        if (storedCoins) store_.SetInt(prefkeys::kCoin, *storedCoins);
        RegisterScenes(engine_);
        engine_.LoadSceneNow(kGameScene);
        top_ = scene().FindObjectOfType<Top>(true);
        gen_ = scene().FindObjectOfType<TrackManager2>(true);
        wallet_ = scene().FindObjectOfType<Coins>(true);
        if (!top_ || !gen_ || !wallet_) throw std::runtime_error("the game scene is incomplete");
        for (const char* tag : {"Coin", "Mine", "SlowDown", "CoinMagnet", "Obstacle", "Lava"})
            for (GameObject* o : scene().FindGameObjectsWithTag(tag, true)) scene().Destroy(*o);
        scene().FlushDestroyed();
    }

    Scene& scene() { return engine_.scene(); }
    MemoryStore& store() { return store_; }
    Top& top() { return *top_; }
    Coins& wallet() { return *wallet_; }
    const GameObject& coin() { return *gen_->coin; }
    const GameObject& mine() { return *gen_->mine; }
    const GameObject& slowDown() { return *gen_->powerUps.at(0); }
    const GameObject& magnet() { return *gen_->powerUps.at(1); }
    AudioSource& audio() { return *top_->gameObject().GetComponent<AudioSource>(); }
    Vec3 ball() { return top_->transform().position(); }

    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine_.Frame(kFrame);
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
    // Frames until n more fixed steps have run.
    void Steps(int n) {
        const double until = engine_.time().fixedTime + (n - 0.5) * engine_.time().fixedDeltaTime;
        while (engine_.time().fixedTime < until) engine_.Frame(kFrame);
    }

    void StartRunning() {
        top_->StartGame();
        Seconds(3.1);
    }

    // A copy of a template, standing where the ball is, met in the next fixed step.
    ObjectRef Touch(const GameObject& original) {
        ObjectRef o(&scene().Instantiate(original, ball()));
        Steps(1);
        return o;
    }
    // A plain box with a tag of the track's, standing where the ball is.
    ObjectRef TouchBox(const char* tag) {
        GameObject& o = scene().CreateObject(tag);
        o.SetTag(tag);
        o.transform().SetPosition(ball());
        o.AddComponent<BoxCollider>().size = {2, 2, 2};
        ObjectRef ref(&o);
        Steps(1);
        return ref;
    }

private:
    MemoryStore store_;
    Engine engine_;
    Top* top_ = nullptr;
    TrackManager2* gen_ = nullptr;
    Coins* wallet_ = nullptr;
};

// ---- Every tag in every state -------------------------------------------------------------------

enum class State { Running, Invulnerable, MagnetOn, DoubleCoins };

const char* Name(State s) {
    switch (s) {
        case State::Running:
            return "running";
        case State::Invulnerable:
            return "invulnerable";
        case State::MagnetOn:
            return "magnet on";
        case State::DoubleCoins:
            return "doubled coins";
    }
    return "?";
}

void Enter(Game& g, State s) {
    g.StartRunning();
    if (s == State::Invulnerable) {
        g.top().Dead();
        g.Seconds(1.1);
        g.top().Resurrect();
        g.Steps(1);
    }
    if (s == State::MagnetOn) {
        g.Touch(g.magnet());
        g.Steps(2);  // the magnet's volume now rides on the ball, and must not count as a hit
    }
    ASSERT_EQ(g.top().invulnerable, s == State::Invulnerable);
    ASSERT_EQ(g.top().isMagnetOn, s == State::MagnetOn);
    ASSERT_EQ(g.top().doubleCoin, s == State::DoubleCoins);
    ASSERT_FALSE(g.top().isDead);
}

TEST(Contacts, EachTagInEachStateOfTheBall) {
    struct Case {
        const char* tag;  // "Coin", "Mine", "SlowDown", "CoinMagnet", or a box's tag
        State state;
        std::optional<int> storedBefore;
        int runCoins, stored;
        bool dead, slowDown, magnet, stays;
        std::vector<std::string> sounds;
    };
    const std::vector<std::string> none, coin{sv::pickupCoinSFX}, bang{sv::explosionSFX},
        slow{sv::pickupSlowDownSFX}, magnet{sv::pickupMagnetSFX};
    const int s = kStoredBefore;
    const Case cases[] = {
        {"Coin", State::Running, s, 1, s + 1, false, false, false, false, coin},
        {"Coin", State::Invulnerable, s, 1, s + 1, false, false, false, false, coin},
        {"Coin", State::MagnetOn, s, 1, s + 1, false, false, true, false, coin},
        {"Coin", State::DoubleCoins, s, 2, s + 2, false, false, false, false, coin},
        {"Coin", State::DoubleCoins, std::nullopt, 2, 2, false, false, false, false, coin},
        // Each power-up has its own sound, once per pickup.
        {"SlowDown", State::Running, s, 0, s, false, true, false, false, slow},
        {"SlowDown", State::Invulnerable, s, 0, s, false, true, false, false, slow},
        {"CoinMagnet", State::Running, s, 0, s, false, false, true, false, magnet},
        {"CoinMagnet", State::Invulnerable, s, 0, s, false, false, true, false, magnet},
        {"CoinMagnet", State::MagnetOn, s, 0, s, false, false, true, false, magnet},
        {"Mine", State::Running, s, 0, s, true, false, false, false, bang},
        {"Mine", State::Invulnerable, s, 0, s, false, false, false, true, none},
        // Death leaves a running effect on.
        {"Mine", State::MagnetOn, s, 0, s, true, false, true, false, bang},
        {"Obstacle", State::Running, s, 0, s, true, false, false, true, bang},
        {"Obstacle", State::Invulnerable, s, 0, s, false, false, false, true, none},
        {"Lava", State::DoubleCoins, s, 0, s, true, false, false, true, bang},
        {"Untagged", State::Running, s, 0, s, true, false, false, true, bang},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " while " + Name(c.state));
        Game g(c.state == State::DoubleCoins, c.storedBefore);
        Enter(g, c.state);
        if (::testing::Test::HasFatalFailure()) return;
        Top& t = g.top();
        g.audio().ClearOneShots();
        const std::string tag = c.tag;
        ObjectRef touched = tag == "Coin"         ? g.Touch(g.coin())
                            : tag == "Mine"       ? g.Touch(g.mine())
                            : tag == "SlowDown"   ? g.Touch(g.slowDown())
                            : tag == "CoinMagnet" ? g.Touch(g.magnet())
                                                  : g.TouchBox(c.tag);
        EXPECT_EQ(g.wallet().currentCoinCount, c.runCoins);
        EXPECT_EQ(g.wallet().coinText->text, std::to_string(c.runCoins));
        EXPECT_EQ(g.store().Read(prefkeys::kCoin), std::optional<StoredValue>(c.stored))
            << "the stored total";
        EXPECT_EQ(t.isDead, c.dead);
        EXPECT_EQ(t.isSlowdownOn, c.slowDown);
        EXPECT_EQ(t.isMagnetOn, c.magnet);
        EXPECT_EQ(static_cast<bool>(touched), c.stays) << "the touched object";
        std::vector<std::string> heard;
        for (const auto& shot : g.audio().oneShots()) heard.push_back(shot.clip);
        EXPECT_EQ(heard, c.sounds);

        // The death screen shows the run's coins, and the stored total keeps them.
        if (!t.isDead) t.Dead();
        g.Seconds(1.1);
        auto* shown = g.scene().FindObjectOfType<HighScoreShowCurrentCoins>(true);
        EXPECT_EQ(shown->gameObject().GetComponent<Text>()->text, std::to_string(c.runCoins));
        EXPECT_EQ(g.store().GetInt(prefkeys::kCoin), c.stored);
    }
}

// ---- The power-ups' timers ----------------------------------------------------------------------

TEST(ContactsPowerUps, EachPickupGivesItsEffectItsFullTimeFromTheLatestOne) {
    struct Case {
        const char* what;
        bool Top::*flag;
        std::function<const GameObject&(Game&)> pickup;
    };
    const Case cases[] = {
        {"slow-down", &Top::isSlowdownOn,
         [](Game& g) -> const GameObject& { return g.slowDown(); }},
        {"magnet", &Top::isMagnetOn, [](Game& g) -> const GameObject& { return g.magnet(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(false, kStoredBefore);
        Top& t = g.top();
        g.StartRunning();
        g.Touch(c.pickup(g));
        g.Seconds(2);
        EXPECT_TRUE(t.*c.flag);
        g.Touch(c.pickup(g));  // restarts the timer
        g.Seconds(3.9);
        EXPECT_TRUE(t.*c.flag) << "3.9 s after the second pickup";
        g.Seconds(0.2);
        EXPECT_FALSE(t.*c.flag) << "4.1 s after the second pickup";
        EXPECT_EQ(t.slowDownCoef, 1);
        EXPECT_EQ(t.slowDownEffectTimer, 0);
        g.Seconds(1);
        g.Touch(c.pickup(g));  // after the effect ran out: another full time
        g.Seconds(3.9);
        EXPECT_TRUE(t.*c.flag) << "3.9 s after the third pickup";
        g.Seconds(0.2);
        EXPECT_FALSE(t.*c.flag) << "4.1 s after the third pickup";
        EXPECT_FALSE(t.isDead);
    }
}

TEST(ContactsPowerUps, TheSlowDownFadesBackToFullSpeedAndRestartsAtTheNextPickup) {
    Game g(false, kStoredBefore);
    Top& t = g.top();
    g.StartRunning();
    const float rate = t.slowdownRate;
    ASSERT_GT(rate, 0);
    ASSERT_LT(rate, 1);
    constexpr float kStep = 0.02f;
    // Steps after a pickup: the fade's own timer, the factor and the ball's progress follow.
    auto follow = [&](int steps, const char* after) {
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE(std::string(after) + ", step " + std::to_string(k));
            const float before = t.counter;
            const int piece = t.trackNo;
            g.Steps(1);
            const float expected = rate + (1 - rate) * std::min(1.0f, k * kStep / 4);
            EXPECT_NEAR(t.slowDownCoef, expected, 1e-4);
            EXPECT_GE(t.slowDownCoef, rate);
            EXPECT_LE(t.slowDownCoef, 1);
            if (t.trackNo == piece) {
                EXPECT_NEAR(t.counter - before, t.slowDownCoef * kStep, 1e-5) << "progress";
            }
        }
    };
    g.Touch(g.slowDown());
    follow(100, "first pickup");
    g.Touch(g.slowDown());
    follow(190, "second pickup");
    g.Seconds(0.3);
    EXPECT_FALSE(t.isSlowdownOn);
    EXPECT_EQ(t.slowDownCoef, 1);

    // A power-up the ball does not know changes nothing.
    t.PowerUp("Shield", 1, 1);
    EXPECT_FALSE(t.isSlowdownOn);
    EXPECT_FALSE(t.isMagnetOn);
    g.Seconds(1);
    EXPECT_EQ(t.slowDownCoef, 1);
}

// ---- The coins' own rules -----------------------------------------------------------------------

TEST(ContactsCoins, ACoinLyingInAMineGoesAtTheFirstStep) {
    Game g(false, kStoredBefore);
    // Off the lane, ahead of the ball standing in the menu: nothing else touches them.
    const Vec3 at = g.ball() + Vec3{8, 0, 8};
    ObjectRef mine(&g.scene().Instantiate(g.mine(), at));
    ObjectRef coin(&g.scene().Instantiate(g.coin(), at + Vec3{0.3f, 0, 0}));
    g.Steps(1);
    EXPECT_FALSE(coin);
    EXPECT_TRUE(mine);
    EXPECT_EQ(g.wallet().currentCoinCount, 0);
    EXPECT_EQ(g.store().GetInt(prefkeys::kCoin), kStoredBefore);
}

TEST(ContactsCoins, ACaughtCoinFliesAcrossAMineIntoTheWallet) {
    Game g(false, kStoredBefore);
    Top& t = g.top();
    // The ball stands in the menu, so the coin's way to it is a straight line, through the mine.
    const Vec3 ball = g.ball();
    const Vec3 side{5, 0, 0};
    ObjectRef mine(&g.scene().Instantiate(g.mine(), ball + side * 0.5f));
    ObjectRef coin(&g.scene().Instantiate(g.coin(), ball + side));
    g.Touch(g.magnet());
    ASSERT_TRUE(t.isMagnetOn);
    g.Steps(1);  // the volume comes to the ball
    ASSERT_TRUE(coin);
    EXPECT_TRUE(coin->GetComponent<Coin>()->isMagnetOn) << "caught";
    float closest = 1e9f;
    for (int k = 0; k < 120 && coin; ++k) {
        g.Steps(1);
        if (coin)
            closest = std::min(closest,
                               Length(coin->transform().position() - mine->transform().position()));
    }
    EXPECT_LT(closest, sv::kMineRadius + sv::kCoinRadius) << "the coin went through the mine";
    EXPECT_FALSE(coin) << "collected";
    EXPECT_TRUE(mine);
    EXPECT_FALSE(t.isDead);
    EXPECT_EQ(g.wallet().currentCoinCount, 1);
    EXPECT_EQ(g.store().GetInt(prefkeys::kCoin), kStoredBefore + 1);
}

}  // namespace
}  // namespace rw
