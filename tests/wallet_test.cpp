// The coin wallet at its edges: the run's wallet and a coin display on a scene of their own, with
// stored totals near the top of the range, below zero and of the wrong kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "pickups/Coins.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "shop/CoinCount.h"

namespace rw {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Loads a scene with one run wallet and one shop display, each beside its own Text, so that both
// pointers are ready before a test body runs. Both components work on the same store, so a test
// can seed it by hand and read back what either one wrote.
class WalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RegisterScene(1, [](Scene& s) {
            GameObject& run = s.CreateObject("RunCoins");
            run.AddComponent<Text>();
            run.AddComponent<Coins>();
            GameObject& shop = s.CreateObject("ShopCoins");
            shop.AddComponent<Text>();
            shop.AddComponent<CoinCount>();
        });
        ASSERT_TRUE(engine.LoadSceneNow(1));
        coins = engine.scene().FindObjectOfType<Coins>(true);
        display = engine.scene().FindObjectOfType<CoinCount>(true);
    }

    // The engine is given a reference to the store, so the store is declared first: it is built
    // before the engine and destroyed after it.
    MemoryStore store;
    Engine engine{store};
    Coins* coins = nullptr;
    CoinCount* display = nullptr;
};

TEST_F(WalletTest, TheStoredTotalStaysWithinAnEmptyAndAFullWallet) {
    enum Op { kAdd, kSpend };
    struct Case {
        const char* what;
        std::optional<StoredValue> stored;
        Op op;
        int amount;
        std::int32_t after;
        bool error;  // the stored total could not be used as it was
    };
    // Each row gives the stored total, the step taken and the total expected after it. With 100
    // stored, a price of -kMax would come to 100 + kMax, past the range, so kMax is expected; kMin
    // less 1 would wrap to kMax, so 0 is expected.
    const Case cases[] = {
        {"a first coin creates the total", std::nullopt, kAdd, 2, 2, false},
        {"a coin near the top fills the wallet", kMax - 1, kAdd, 2, kMax, false},
        {"a coin on a debt counts from empty", -40, kAdd, 1, 1, true},
        {"a coin on a text counts from empty", std::string("500"), kAdd, 1, 1, true},
        {"a purchase of the whole balance", 100, kSpend, 100, 0, false},
        {"a script's negative price near the top", 100, kSpend, -kMax, kMax, false},
        {"a price above the balance empties it", 5, kSpend, 10, 0, false},
        {"a purchase on the lowest debt does not wrap to riches", kMin, kSpend, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first lets the nullopt row start with no key at all instead of the previous
        // row's total.
        store.DeleteAll();
        if (c.stored) store.Write("Coin", *c.stored);
        log::Capture log(log::Level::Error);
        if (c.op == kAdd)
            coins->AddCoin(c.amount);
        else
            display->DecreaseCoin(c.amount);
        // The fallback of -1 is no row's expected total, so a key that was not written fails the
        // check.
        EXPECT_EQ(store.GetInt("Coin", -1), c.after);
        if (c.op == kSpend) {
            EXPECT_EQ(display->_coinText->text, std::to_string(c.after));
        }
        EXPECT_EQ(log.Contains(log::Level::Error, "\"Coin\""), c.error);
    }
}

// The second add would overflow a 32-bit sum; the run's count, its text and the stored total must
// each hold at kMax.
TEST_F(WalletTest, TheRunsCountStopsAtTheTop) {
    coins->AddCoin(kMax);
    coins->AddCoin(kMax);
    EXPECT_EQ(coins->GetCurrentCoinAmount(), kMax);
    EXPECT_EQ(coins->coinText->text, std::to_string(kMax));
    EXPECT_EQ(store.GetInt("Coin"), kMax);
}

TEST_F(WalletTest, ADisplayShowsADebtOrAWrongKindAsAnEmptyWallet) {
    for (const StoredValue& stored : {StoredValue{-40}, StoredValue{12.5f}}) {
        store.Write("Coin", stored);
        log::Capture log(log::Level::Error);
        display->ShowCoinAmount();
        EXPECT_EQ(display->_coinText->text, "0");
        // This must stop the test on a wrong count, because the next checks index the first line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].text.find("\"Coin\""), std::string::npos);
        EXPECT_EQ(log.lines()[0].file, "shop/CoinCount.cpp") << "the behaviour that met it";
    }
}

}  // namespace
}  // namespace rw
