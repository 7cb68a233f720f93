#include "shop/BallChoseSettings.h"

#include <algorithm>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "ui/PrefKeys.h"

namespace rw {

namespace {

void Show(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}

void Show(Text* text, bool on) {
    if (text) text->gameObject().SetActive(on);
}

// Ball 0 is owned from the start.
std::string FreshOwnership(std::size_t n) {
    std::string text(n, '0');
    text[0] = '1';
    return text;
}

}  // namespace

void BallChoseSettings::Start() {
    SetUpShop();
}

void BallChoseSettings::SetUpShop() {
    ballSelection = scene().FindObjectOfType<BallSelection>(true);
    outPos = {80, 80, 80};
    chosenPos = {-60.9f, 21.7968f, -48.71729f};
    allBalls.clear();

    const std::size_t n = balls.size();
    if (n == 0) {
        log::Error("the shop has no balls to show");
        purchasedBalls.clear();
        return;
    }
    if (n > static_cast<std::size_t>(kMaxBalls))
        log::Error("the shop holds ", n, " balls; the arrows reach only ", kMaxBalls);
    if (ballPrices.size() < n)
        log::Error("the shop has ", ballPrices.size(), " prices for ", n,
                   " balls; the others cannot be bought");

    LoadOwnership(n);
    for (std::size_t k = 0; k < n; ++k) allBalls.push_back(static_cast<std::int32_t>(k));

    KeyValueStore& store = prefs();
    if (store.HasKey(prefkeys::kBallSelection)) {
        ballChosen = store.GetInt(prefkeys::kBallSelection);
        if (ballChosen < 0 || static_cast<std::size_t>(ballChosen) >= n) {
            // A damaged or outdated store: the ball everyone owns, as the player's ball does.
            log::Error("ball in use ", ballChosen, " is not in the shop's ", n,
                       " balls; using ball 0");
            ballChosen = 0;
            store.SetInt(prefkeys::kBallSelection, 0);
        }
    } else {
        store.SetInt(prefkeys::kBallSelection, 0);
        ballChosen = 0;
    }

    ChooseBall();

    Show(activeText, true);
    Show(selectText, false);
    Show(buyText, false);
    Show(buyImage, false);
    if (coinImage) coinImage->color = {1, 1, 1, 0};
}

void BallChoseSettings::LoadOwnership(std::size_t n) {
    KeyValueStore& store = prefs();
    std::string text;
    if (!store.HasKey(prefkeys::kPurchasedBalls)) {
        text = FreshOwnership(n);
        store.SetString(prefkeys::kPurchasedBalls, text);
    } else {
        text = store.GetString(prefkeys::kPurchasedBalls);
        if (text.size() != n) {
            // The collection changed since the text was written, or the text was damaged. Balls
            // it names keep their state, new ones start unowned, and balls past the end are gone.
            // An empty text says nothing at all, so it starts afresh like a missing one.
            const std::size_t had = text.size();
            if (text.empty())
                text = FreshOwnership(n);
            else
                text.resize(n, '0');
            log::Error("PurchasedBalls held ", had, " characters for ", n, " balls; stored as ",
                       text);
            store.SetString(prefkeys::kPurchasedBalls, text);
        }
    }
    purchasedBallsCoder = text;
    purchasedBalls.assign(text.begin(), text.end());
}

void BallChoseSettings::ChooseBall() {
    if (!ChosenIsKnown()) return;
    const auto chosen = static_cast<std::size_t>(ballChosen);
    for (GameObject* ball : balls)
        if (ball) ball->transform().SetPosition(outPos);
    if (balls[chosen]) balls[chosen]->transform().SetPosition(chosenPos);

    Show(activeText, false);
    const char16_t state = purchasedBalls[chosen];
    if (state == u'0') {
        Show(selectText, false);
        ShowPrice(true);
        std::int32_t price = 0;
        if (buyText) buyText->text = PriceOf(ballChosen, price) ? std::to_string(price) : "";
    } else if (state == u'1') {
        Show(selectText, true);
        ShowPrice(false);
    } else {
        log::Error("error");
        log::Info(purchasedBallsCoder);
    }

    if (prefs().GetInt(prefkeys::kBallSelection) == ballChosen) {
        Show(selectText, false);
        Show(activeText, true);
        Show(buyImage, false);
        if (coinImage) coinImage->color = {1, 1, 1, 0};
    }
}

void BallChoseSettings::LeftClick() {
    log::Info("leftclick");
    // Nothing to search: the wrap below would never find a ball.
    if (allBalls.empty()) {
        log::Error("the shop is not set up; the arrow does nothing");
        return;
    }
    --ballChosen;
    while (!Contains(ballChosen)) {
        if (ballChosen - 1 < -1)
            ballChosen = kMaxBalls - 1;
        else
            --ballChosen;
    }
    ChooseBall();
}

void BallChoseSettings::RightClick() {
    if (allBalls.empty()) {
        log::Error("the shop is not set up; the arrow does nothing");
        return;
    }
    ++ballChosen;
    while (!Contains(ballChosen)) {
        if (ballChosen + 1 > kMaxBalls - 1)
            ballChosen = -1;
        else
            ++ballChosen;
    }
    ChooseBall();
}

void BallChoseSettings::ChooseButton() {
    if (!ChosenIsKnown()) return;
    const auto chosen = static_cast<std::size_t>(ballChosen);
    const char16_t state = purchasedBalls[chosen];
    if (state == u'1') {
        if (ballSelection)
            ballSelection->SelectBall(ballChosen);
        else
            log::Error("the shop found no BallSelection; the ball's look changes at the next load");
        prefs().SetInt(prefkeys::kBallSelection, ballChosen);
        Show(activeText, true);
        Show(selectText, false);
        ShowPrice(false);
    } else if (state == u'0') {
        std::int32_t price = 0;
        if (!PriceOf(ballChosen, price)) return;
        KeyValueStore& store = prefs();
        if (store.GetInt(prefkeys::kCoin) < price) return;
        if (_coinCount) {
            _coinCount->DecreaseCoin(price);
        } else {
            // No display to tell, but the purchase must still cost its price.
            log::Error("the shop has no coin display wired");
            store.SetInt(prefkeys::kCoin, store.GetInt(prefkeys::kCoin) - price);
        }
        Show(activeText, false);
        Show(selectText, true);
        ShowPrice(false);
        purchasedBalls[chosen] = u'1';
        purchasedBallsCoder.assign(purchasedBalls.begin(), purchasedBalls.end());
        store.SetString(prefkeys::kPurchasedBalls, purchasedBallsCoder);
    } else {
        log::Error("error");
    }
}

bool BallChoseSettings::Contains(std::int32_t ball) const {
    return std::find(allBalls.begin(), allBalls.end(), ball) != allBalls.end();
}

bool BallChoseSettings::ChosenIsKnown() const {
    if (ballChosen >= 0 && static_cast<std::size_t>(ballChosen) < balls.size() &&
        static_cast<std::size_t>(ballChosen) < purchasedBalls.size())
        return true;
    log::Error("the shop has no ball ", ballChosen, " on show; set it up first");
    return false;
}

bool BallChoseSettings::PriceOf(std::int32_t ball, std::int32_t& price) const {
    if (ball < 0 || static_cast<std::size_t>(ball) >= ballPrices.size()) {
        log::Error("ball ", ball, " has no price; it cannot be bought");
        return false;
    }
    price = ballPrices[static_cast<std::size_t>(ball)];
    return true;
}

void BallChoseSettings::ShowPrice(bool shown) {
    Show(buyText, shown);
    Show(buyImage, shown);
    if (coinImage) coinImage->color = {1, 1, 1, shown ? 1.0f : 0.0f};
}

void RegisterBallChoseSettings(Registry& r) {
    r.Class<BallChoseSettings>("BallChoseSettings")
        .Operation("SetUpShop", &BallChoseSettings::SetUpShop)
        .Operation("ChooseBall", &BallChoseSettings::ChooseBall)
        .Operation("LeftClick", &BallChoseSettings::LeftClick)
        .Operation("RightClick", &BallChoseSettings::RightClick)
        .Operation("ChooseButton", &BallChoseSettings::ChooseButton)
        .Field("ballChosen", &BallChoseSettings::ballChosen)
        .Field("chosenPos", &BallChoseSettings::chosenPos)
        .Field("outPos", &BallChoseSettings::outPos)
        .Field("purchasedBallsCoder", &BallChoseSettings::purchasedBallsCoder)
        .Computed("purchasedBalls",
                  [](const BallChoseSettings& b) {
                      return std::string(b.purchasedBalls.begin(), b.purchasedBalls.end());
                  })
        .Computed("ballCount",
                  [](const BallChoseSettings& b) { return static_cast<int>(b.balls.size()); })
        .Computed("activeText", [](const BallChoseSettings& b) { return IsShown(b.activeText); })
        .Computed("selectText", [](const BallChoseSettings& b) { return IsShown(b.selectText); })
        .Computed("buyText",
                  [](const BallChoseSettings& b) {
                      return b.buyText && b.buyText->gameObject().activeInHierarchy()
                                 ? b.buyText->text
                                 : std::string();
                  })
        .Computed("buyImage", [](const BallChoseSettings& b) { return IsShown(b.buyImage); });
}

}  // namespace rw
