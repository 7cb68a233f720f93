// The ball shop on a small scene of its own: a player's ball, its look templates, the display
// balls, the shop's labels and two coin displays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "shop/BallChoseSettings.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"

namespace rw {
namespace {

// ExpectOnShow expects the chosen display ball here and the others at kParked, so both have to
// follow the coordinates the shop itself uses.
constexpr Vec3 kShown{-60.9f, 21.7968f, -48.71729f};
constexpr Vec3 kParked{80, 80, 80};

// The number of balls and the price list are independent, so a test can give a shop fewer prices
// than balls, as {4, {0, 100}} does, or no balls at all.
struct ShopConfig {
    int balls = 4;
    std::vector<std::int32_t> prices{0, 100, 200, 300};
};

// Runs inside LoadSceneNow, once for each load. The pointers it stores lead to objects of the
// scene being built, so they are of no use after the next load.
void BuildShop(Scene& scene, const ShopConfig& config) {
    // The shop first, so its set-up meets the store before the player's ball has mended it.
    GameObject& shopScreen = scene.CreateObject("Shop");
    shopScreen.SetTag("Shop");
    auto& shop = shopScreen.AddComponent<BallChoseSettings>();
    GameObject& player = scene.CreateObject("Ball");
    player.SetTag("Player");
    // The player's ball starts as "ball0", so a later "ball1" can only come from a look being
    // applied.
    player.AddComponent<MeshRenderer>().mesh = "ball0";
    player.AddComponent<SphereCollider>();
    auto& looks = scene.CreateObject("BallSelection").AddComponent<BallSelection>();
    for (int k = 0; k < config.balls; ++k) {
        GameObject& look = scene.CreateTemplate("look" + std::to_string(k));
        look.AddComponent<MeshRenderer>().mesh = "ball" + std::to_string(k);
        // The radius grows with the index, 1.0 for look 0 and 2.0 for look 1, so the collider
        // alone tells which look the player's ball has taken.
        look.AddComponent<SphereCollider>().radius = 1.0f + k;
        looks.balls.push_back(&look);
        // One index ties everything together: look k, display ball k, price k and character k of
        // the ownership text all mean the same ball.
        shop.balls.push_back(&scene.CreateObject("Display" + std::to_string(k)));
    }
    shop.ballPrices = config.prices;
    auto label = [&](const char* name) -> GameObject& {
        return scene.CreateObject(name, &shopScreen.transform());
    };
    shop.activeText = &label("ActiveText");
    shop.selectText = &label("SelectText");
    shop.buyText = &label("BuyText").AddComponent<Text>();
    shop.buyImage = &label("BuyImage");
    shop.coinImage = &label("CoinImage").AddComponent<Image>();
    GameObject& shopCoins = label("ShopCoins");
    shopCoins.AddComponent<Text>();
    shop._coinCount = &shopCoins.AddComponent<CoinCount>();
    // The shop is handed no pointer to this second display, unlike the one in _coinCount.
    GameObject& menuCoins = scene.CreateObject("MenuCoins");
    menuCoins.AddComponent<Text>();
    menuCoins.AddComponent<CoinCount>();
}

class ShopTest : public ::testing::Test {
protected:
    // The config is copied into the builder, which stays registered after the argument is gone.
    // Put values in the store before calling this, since the shop reads them while the scene
    // loads. Calling it again replaces the scene but keeps the store.
    void Open(ShopConfig config = {}) {
        engine.RegisterScene(1, [config](Scene& s) { BuildShop(s, config); });
        ASSERT_TRUE(engine.LoadSceneNow(1));
        // Fetched anew after each load, because the component of the previous scene is gone by
        // then.
        shop = engine.scene().FindObjectOfType<BallChoseSettings>(true);
    }
    // The result is dereferenced at once, so the name must exist in the scene. Passing true lets
    // hidden objects be found as well, which Shown needs in order to report false.
    GameObject& Obj(const char* name) { return *engine.scene().Find(name, true); }
    bool Shown(const char* name) { return Obj(name).activeSelf(); }
    std::string CoinText(const char* name) { return Obj(name).GetComponent<Text>()->text; }
    std::string Owned() { return store.GetString("PurchasedBalls"); }
    // The coin picture is hidden by its alpha, not by deactivating its object, so Shown would not
    // notice the change.
    float CoinTint() { return shop->coinImage->color.a; }

    // Ball k is the one on show, and the labels say `state`: "active", "select" or a price.
    void ExpectOnShow(int k, const std::string& state) {
        SCOPED_TRACE("ball " + std::to_string(k) + " " + state);
        EXPECT_EQ(shop->ballChosen, k);
        // Looks at every display ball, so one left at the shown place after a move fails the check
        // too.
        for (int b = 0; b < static_cast<int>(shop->balls.size()); ++b)
            EXPECT_EQ(shop->balls[static_cast<size_t>(b)]->transform().position(),
                      b == k ? kShown : kParked)
                << b;
        // Anything but the two words counts as a price.
        const bool priced = state != "active" && state != "select";
        EXPECT_EQ(Shown("ActiveText"), state == "active");
        EXPECT_EQ(Shown("SelectText"), state == "select");
        EXPECT_EQ(Shown("BuyImage"), priced);
        EXPECT_EQ(CoinTint(), priced ? 1.0f : 0.0f);
        // BuyText is checked only when a price is expected. A test that needs it hidden asks for
        // that itself, as the first-run test does.
        if (priced) {
            EXPECT_TRUE(Shown("BuyText"));
            EXPECT_EQ(shop->buyText->text, state);
        }
    }

    // Declared before the engine that is built on it, so it is constructed first and destroyed
    // last.
    MemoryStore store;
    Engine engine{store};
    BallChoseSettings* shop = nullptr;
};

TEST_F(ShopTest, AFirstRunOwnsBallZeroAndShowsItInUse) {
    Open();
    EXPECT_EQ(Owned(), "1000");
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store.GetInt("BallSelection", -1), 0);
    EXPECT_EQ(shop->allBalls, (std::vector<std::int32_t>{0, 1, 2, 3}));
    ExpectOnShow(0, "active");
    EXPECT_FALSE(Shown("BuyText"));
    // Every display shows the balance, and the first one to look creates it.
    EXPECT_EQ(store.GetInt("Coin", -1), 0);
    EXPECT_EQ(CoinText("ShopCoins"), "0");
    EXPECT_EQ(CoinText("MenuCoins"), "0");
}

TEST_F(ShopTest, ABuyNeedsTheWholePriceAndASecondPressPutsTheBallInUse) {
    struct Case {
        int coins;
        bool buys;
    };
    // Ball 1 costs 100, so the two cases lie on either side of the limit: 100 coins are just
    // enough and 99 fall one short.
    for (const Case c : {Case{100, true}, Case{99, false}}) {
        SCOPED_TRACE(c.coins);
        // The store lives through both cases, so what the first one bought has to be wiped.
        store.DeleteAll();
        store.SetInt("Coin", c.coins);
        Open();
        shop->RightClick();
        ExpectOnShow(1, "100");
        // With 100 coins this press pays 100 - 100 = 0 and turns character 1, "1000" to "1100".
        // With 99 it must leave the coins, the text and the price label as they were.
        shop->ChooseButton();
        if (!c.buys) {
            EXPECT_EQ(store.GetInt("Coin"), c.coins);
            EXPECT_EQ(Owned(), "1000");
            ExpectOnShow(1, "100");
            continue;
        }
        EXPECT_EQ(store.GetInt("Coin", -1), 0);
        EXPECT_EQ(CoinText("ShopCoins"), "0");
        EXPECT_EQ(Owned(), "1100");
        EXPECT_EQ(shop->purchasedBallsCoder, "1100");
        EXPECT_EQ(store.GetInt("BallSelection"), 0) << "bought, not yet in use";
        ExpectOnShow(1, "select");

        // The ball is owned now, so the same button selects it instead of charging again.
        shop->ChooseButton();
        EXPECT_EQ(store.GetInt("BallSelection"), 1);
        ExpectOnShow(1, "active");
        EXPECT_EQ(Obj("Ball").GetComponent<MeshRenderer>()->mesh, "ball1");
        // Look 1 was built with radius 1.0 + 1, so 2.0 shows that the collider was changed along
        // with the mesh.
        EXPECT_EQ(Obj("Ball").GetComponent<SphereCollider>()->radius, 2.0f);
        EXPECT_EQ(store.GetInt("Coin"), 0) << "selecting costs nothing";
    }
}

TEST_F(ShopTest, TheArrowsWrapAroundTheCollection) {
    struct Case {
        int from;
        bool left;
        int to;
    };
    store.SetString("PurchasedBalls", "1100");
    Open();
    for (const Case c :
         {Case{0, true, 3}, Case{3, false, 0}, Case{2, true, 1}, Case{1, false, 2}}) {
        // The index is set directly, without moving any display ball, so this loop checks only the
        // index. The positions are checked after it.
        shop->ballChosen = c.from;
        // A new capture for each case, so the count of "leftclick" starts from zero every time.
        log::Capture log(log::Level::Info);
        c.left ? shop->LeftClick() : shop->RightClick();
        EXPECT_EQ(shop->ballChosen, c.to) << c.from << (c.left ? " left" : " right");
        EXPECT_EQ(log.Count(log::Level::Info, "leftclick"), c.left ? 1 : 0);
    }
    // Goes 2, 3, then back over 2 to 1. Ball 1 is owned through "1100" but ball 0 is in use, hence
    // "select" at the end.
    shop->ballChosen = 2;
    shop->RightClick();
    ExpectOnShow(3, "300");
    shop->LeftClick();
    shop->LeftClick();
    ExpectOnShow(1, "select");
}

TEST_F(ShopTest, EachOpeningShowsTheBallInUseAgain) {
    store.SetString("PurchasedBalls", "1010");
    store.SetInt("BallSelection", 2);
    Open();
    ExpectOnShow(2, "active");
    shop->RightClick();
    ExpectOnShow(3, "300");
    // Browsing to ball 3 selected nothing, so setting up again has to return to the stored ball 2.
    shop->SetUpShop();
    ExpectOnShow(2, "active");
}

TEST_F(ShopTest, AnOwnershipTextOfTheWrongLengthIsMendedAndStored) {
    struct Case {
        const char* stored;
        const char* mended;
    };
    // Characters the text has keep their meaning, ball 0 included; only an empty text, which
    // says nothing, starts afresh. Length is counted in characters: a character of several
    // bytes is one ball, kept or dropped whole.
    for (const Case c : {Case{"10", "1000"}, Case{"110111", "1101"}, Case{"", "1000"},
                         Case{"01", "0100"}, Case{"0110", "0110"}, Case{"1\u00e9", "1\u00e900"},
                         Case{"1\u00e9\u00e90\u00e9", "1\u00e9\u00e90"},
                         Case{"1\u00e90", "1\u00e900"}, Case{"10\u20ac0", "10\u20ac0"}}) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        store.DeleteAll();
        store.SetString("PurchasedBalls", c.stored);
        // Opened before the shop, since the mending and its error line happen during the load.
        log::Capture log(log::Level::Error);
        Open();
        EXPECT_EQ(Owned(), c.mended);
        EXPECT_EQ(shop->purchasedBallsCoder, c.mended);
        EXPECT_EQ(shop->OwnershipCharacters(), c.mended);
        EXPECT_EQ(log.Contains(log::Level::Error, "PurchasedBalls held"),
                  std::string(c.stored) != c.mended);
    }
}

TEST_F(ShopTest, AForeignCharacterNeitherBuysNorSelects) {
    store.SetString("PurchasedBalls", "1x00");
    store.SetInt("Coin", 1000);
    {
        // This capture ends with the block, so the complaint made on opening is not counted among
        // the errors of the clicks below.
        log::Capture opening(log::Level::Error);
        Open();
        EXPECT_TRUE(opening.Contains(log::Level::Error, "\"PurchasedBalls\" holds 1 character"));
    }
    log::Capture log(log::Level::Info);
    // Puts ball 1 on show, whose character is the "x". That gives one error, and the press of the
    // button below adds the second.
    shop->RightClick();
    EXPECT_EQ(log.Count(log::Level::Error, "error"), 1);
    EXPECT_EQ(log.Count(log::Level::Info, "1x00"), 1)
        << "the whole text, for whoever reads the log";
    shop->ChooseButton();
    EXPECT_EQ(log.Count(log::Level::Error, "error"), 2);
    EXPECT_EQ(store.GetInt("Coin"), 1000);
    EXPECT_EQ(Owned(), "1x00");
    EXPECT_EQ(store.GetInt("BallSelection"), 0);
}

TEST_F(ShopTest, ABuyTurnsOneDigitAndKeepsEveryOtherCharacterByteForByte) {
    struct Case {
        const char* stored;
        int ball;
        const char* bought;
    };
    // A stray byte that starts no character counts as one character of its own.
    for (const Case c : {Case{"1\u00e900", 2, "1\u00e910"}, Case{"1\xff"
                                                                 "00",
                                                                 3,
                                                                 "1\xff"
                                                                 "01"}}) {
        SCOPED_TRACE(c.stored);
        store.DeleteAll();
        store.SetString("PurchasedBalls", c.stored);
        store.SetInt("Coin", 1000);
        Open();
        shop->ballChosen = c.ball;
        shop->ChooseButton();
        EXPECT_EQ(Owned(), c.bought);
        EXPECT_EQ(shop->purchasedBallsCoder, c.bought);
    }
}

TEST_F(ShopTest, ABallInUseOutsideTheCollectionFallsBackToBallZero) {
    // One below the range, the first index past the end and one far beyond it.
    for (int stored : {-1, 4, 99}) {
        SCOPED_TRACE(stored);
        store.DeleteAll();
        store.SetInt("BallSelection", stored);
        log::Capture log(log::Level::Error);
        Open();
        // The default of -5 is none of the stored values, so a 0 here was really written back.
        EXPECT_EQ(store.GetInt("BallSelection", -5), 0);
        ExpectOnShow(0, "active");
        EXPECT_TRUE(log.Contains(log::Level::Error, "not in the shop's 4 balls"));
    }
}

TEST_F(ShopTest, ABallWithoutAPriceCannotBeBought) {
    store.SetInt("Coin", 1000);
    log::Capture log(log::Level::Error);
    Open({4, {0, 100}});
    EXPECT_TRUE(log.Contains(log::Level::Error, "2 prices for 4 balls"));
    // Two steps lead from ball 0 to ball 2, the first index past the two prices.
    shop->RightClick();
    shop->RightClick();
    EXPECT_EQ(shop->ballChosen, 2);
    EXPECT_EQ(shop->buyText->text, "");
    shop->ChooseButton();
    EXPECT_EQ(store.GetInt("Coin"), 1000);
    EXPECT_EQ(Owned(), "1000");
    EXPECT_TRUE(log.Contains(log::Level::Error, "ball 2 has no price"));
}

// With no balls there is no index to wrap to, so each call has to return without moving, and
// opening must not write an ownership text.
TEST_F(ShopTest, AShopWithoutBallsDoesNothingRatherThanSearchForever) {
    log::Capture log(log::Level::Error);
    Open({0, {}});
    EXPECT_TRUE(log.Contains(log::Level::Error, "no balls"));
    shop->LeftClick();
    shop->RightClick();
    shop->ChooseButton();
    EXPECT_FALSE(store.HasKey("PurchasedBalls"));
}

}  // namespace
}  // namespace rw
