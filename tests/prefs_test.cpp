// Saved values the game cannot use, met by the real game scene: each gives one error line naming
// its key and the game goes on with a sound value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/Scenes.h"
#include "effects/MaterialChangeScript.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/MenuSceneManager.h"
#include "shop/BallChoseSettings.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "ui/CoreButtonHandler.h"

namespace rw {
namespace {

// Public: the cases below check the scene through the fixture they are handed.
class HostileSavedState : public ::testing::Test {
public:
    // GoogleTest runs this once, before the first test of the suite, so the game's classes are in
    // the global registry before a scene is loaded.
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }

    // Throws when nothing of that type is in the loaded scene, so a lost behaviour fails the test
    // with a message instead of through a null reference. Call it only after LoadSceneNow.
    template <class T>
    T& Find() {
        T* found = engine.scene().FindObjectOfType<T>(true);
        if (!found) throw std::logic_error("the game scene has lost a behaviour");
        return *found;
    }

    // Must stay declared above engine: members are built in declaration order and destroyed in
    // reverse, and engine is constructed from this store.
    MemoryStore store;
    Engine engine{store, 7};
};

TEST_F(HostileSavedState, EachBadValueIsNamedAndReplacedBySoundOne) {
    struct Case {
        const char* key;
        StoredValue stored;
        // Runs after the scene has loaded. The fixture comes in as an argument because the table's
        // lambdas capture nothing.
        std::function<void(HostileSavedState&)> check;
    };
    using T = HostileSavedState;
    // Bad values are either of the wrong type or out of range. A string "0" for GyroEnabled must
    // come back as 1, so it is not parsed as a number. Reads that default to -1 cannot pass on a
    // key that was merely deleted.
    const Case cases[] = {
        {"Coin", -40,
         [](T& t) {
             for (CoinCount* c : t.engine.scene().FindObjectsOfType<CoinCount>(true))
                 EXPECT_EQ(c->_coinText->text, "0");
         }},
        {"GyroEnabled", std::string("0"),
         [](T& t) { EXPECT_EQ(t.store.GetInt("GyroEnabled", -1), 1) << "made again as on"; }},
        {"MusicOn", 1.0f,
         [](T& t) {
             EXPECT_TRUE(t.Find<CoreButtonHandler>().isMusicOn);
             EXPECT_EQ(t.store.GetInt("MusicOn", -1), 1);
         }},
        {"GameSoundOn", std::string("1"),
         [](T& t) {
             EXPECT_TRUE(t.Find<CoreButtonHandler>().isGameSoundOn);
             EXPECT_EQ(t.store.GetInt("GameSoundOn", -1), 1);
         }},
        {"IsGameNew", 1.0f,
         [](T& t) { EXPECT_TRUE(t.Find<Top>().introCanvas->activeInHierarchy()); }},
        {"NeonRainbow", std::string("1"),
         [](T& t) { EXPECT_FALSE(t.Find<MaterialChangeScript>().isRainbow); }},
        {"BallSelection", std::string("2"),
         [](T& t) { EXPECT_EQ(t.Find<BallSelection>().ballSelection, 0); }},
        {"highScorePS", -5,
         [](T& t) {
             t.Find<MenuSceneManager>().ShowScores();
             EXPECT_EQ(t.Find<MenuSceneManager>().highScore, 0);
         }},
        {"gyroSensitivity", std::string("2"),
         [](T& t) {
             t.Find<CoreButtonHandler>().GoToSettingsButton();
             EXPECT_EQ(t.store.GetFloat("gyroSensitivity", -1), 1.0f);
         }},
        {"PurchasedBalls", 5,
         [](T& t) {
             auto& shop = t.Find<BallChoseSettings>();
             shop.SetUpShop();
             EXPECT_EQ(t.store.GetString("PurchasedBalls"),
                       "1" + std::string(shop.balls.size() - 1, '0'));
         }},
    };
    RegisterScenes(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // All rows share one store, so this also clears what the previous row's scene wrote back.
        store.DeleteAll();
        // Sound values for these two keys go in before the row's own, so the rows that test
        // IsGameNew or NeonRainbow overwrite them.
        store.SetInt("IsGameNew", 1);
        store.SetInt("NeonRainbow", 0);
        store.Write(c.key, c.stored);
        // Opened before the load and alive through the check, because some rows call ShowScores,
        // GoToSettingsButton or SetUpShop before the log is examined.
        log::Capture log(log::Level::Error);
        ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
        c.check(*this);
        EXPECT_TRUE(log.Contains(log::Level::Error, "\"" + std::string(c.key) + "\""));
    }
}

}  // namespace
}  // namespace rw
