/*
 * Runs the ball shop: one ball stands on show, the arrows move through the collection, and one
 * button either buys the ball on show or puts it in use. SetUpShop must run first, as it loads
 * ownership from the preferences and fills the lists that the other operations check. Ownership is
 * held twice, as the saved text and as one decoded character per ball, and a purchase changes
 * both. The arrows end in ChooseBall, which moves the balls and sets the labels from that state.
 */
#include "shop/BallChoseSettings.h"

#include <algorithm>
#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/Widgets.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

// A widget that is not wired is skipped, so callers need no null checks of their own.
void Show(Text* text, bool on) {
    if (text) text->gameObject().SetActive(on);
}

// Ball 0 is owned from the start.
std::string FreshOwnership(std::size_t n) {
    // Needs n of at least 1, since the first character is written without a check. SetUpShop
    // leaves before this when there are no balls.
    std::string text(n, '0');
    text[0] = '1';
    return text;
}

// Where each character of the text starts, and its end as the last entry. A player's store may
// hold any text: a byte that starts no character counts as one character of its own.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    // NextCodePoint moves pos on by one character. The extra end entry means the count is size() -
    // 1, and that the end of character k is always starts[k + 1]. An empty text gives just {0}.
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); NextCodePoint(text, pos)) starts.push_back(pos);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

void BallChoseSettings::Start() {
    SetUpShop();
}

// Can be run again: the lists are rebuilt and the ball on show goes back to the one in use.
void BallChoseSettings::SetUpShop() {
    ballSelection = scene().FindObjectOfType<BallSelection>(true);
    outPos = {80, 80, 80};
    chosenPos = {-60.9f, 21.7968f, -48.71729f};
    allBalls.clear();

    const std::size_t n = balls.size();
    if (n == 0) {
        log::Error("the shop has no balls to show");
        // With this list and allBalls both empty, the arrows and the button log an error and do
        // nothing.
        purchasedBalls.clear();
        return;
    }
    if (n > static_cast<std::size_t>(kMaxBalls))
        log::Error("the shop holds ", n, " balls; the arrows reach only ", kMaxBalls);
    if (ballPrices.size() < n)
        log::Error("the shop has ", ballPrices.size(), " prices for ", n,
                   " balls; the others cannot be bought");

    // Must come before ChooseBall, which reads the decoded ownership.
    LoadOwnership(n);
    for (std::size_t k = 0; k < n; ++k) allBalls.push_back(static_cast<std::int32_t>(k));

    KeyValueStore& store = prefs();
    if (const std::optional<std::int32_t> stored =
            prefreads::Int(store, prefkeys::kBallSelection)) {
        ballChosen = *stored;
        if (ballChosen < 0 || static_cast<std::size_t>(ballChosen) >= n) {
            // A damaged or outdated store: the ball everyone owns, as the player's ball does.
            log::Error("ball in use ", ballChosen, " is not in the shop's ", n,
                       " balls; using ball 0");
            // The correction is saved too, so the store and the ball on show agree. With 5 balls,
            // a stored 7 or -1 becomes 0.
            ballChosen = 0;
            store.SetInt(prefkeys::kBallSelection, 0);
        }
    } else {
        store.SetInt(prefkeys::kBallSelection, 0);
        ballChosen = 0;
    }

    ChooseBall();

    // The ball on show is the one in use, so the labels end that way whatever its ownership
    // character says. For a '0', ChooseBall would leave the price text up.
    Show(activeText, true);
    Show(selectText, false);
    Show(buyText, false);
    Show(buyImage, false);
    if (coinImage) coinImage->color = {1, 1, 1, 0};
}

// Leaves purchasedBalls with exactly n entries and purchasedBallsCoder with n characters, which is
// what lets the other methods index both by ball number. Needs n of at least 1.
void BallChoseSettings::LoadOwnership(std::size_t n) {
    KeyValueStore& store = prefs();
    std::string text;
    if (std::optional<std::string> stored = prefreads::Text(store, prefkeys::kPurchasedBalls)) {
        text = std::move(*stored);
    } else {
        text = FreshOwnership(n);
        store.SetString(prefkeys::kPurchasedBalls, text);
    }
    std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t had = starts.size() - 1;
    // Lengths are compared in characters, not bytes. For 3 balls "10110" is cut to "101"; for 5
    // balls "101" grows to "10100". The cut uses starts[n], so it cannot split a character.
    if (had != n) {
        // The collection changed since the text was written, or the text was damaged. Balls it
        // names keep their state, new ones start unowned, and balls past the end are gone. An
        // empty text says nothing at all, so it starts afresh like a missing one.
        if (text.empty())
            text = FreshOwnership(n);
        else if (had > n)
            text.resize(starts[n]);
        else
            text.append(n - had, '0');
        log::Error("PurchasedBalls held ", had, " characters for ", n, " balls; stored as ", text);
        store.SetString(prefkeys::kPurchasedBalls, text);
        // The old offsets describe the text before the repair, and the loop below needs one for
        // each of the n balls.
        starts = CharacterStarts(text);
    }

    purchasedBallsCoder = text;
    purchasedBalls.clear();
    std::size_t foreign = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pos = starts[k];
        // pos moves past the character, so pos - starts[k] is its length in bytes.
        char32_t c = NextCodePoint(text, pos);
        // A digit spelt in more than one byte is no digit: buying must turn exactly one byte.
        if ((c == U'0' || c == U'1') && pos - starts[k] != 1) c = 0xFFFD;
        // One char16_t cannot hold a code point above U+FFFF, so such a character is shown as
        // U+FFFD. Only this decoded copy loses it; the saved text keeps its bytes.
        purchasedBalls.push_back(c <= 0xFFFF ? static_cast<char16_t>(c) : u'\uFFFD');
        if (c != U'0' && c != U'1') ++foreign;
    }
    // Kept as they are: such a ball shows an error when on show and cannot be bought or chosen.
    if (foreign > 0)
        log::Error("saved \"PurchasedBalls\" holds ", foreign,
                   " characters other than 0 and 1; those balls can be neither bought nor chosen");
}

// Redraws the shop for ballChosen without saving anything: looking at a ball does not put it in
// use.
void BallChoseSettings::ChooseBall() {
    if (!ChosenIsKnown()) return;
    const auto chosen = static_cast<std::size_t>(ballChosen);
    // All balls go out of view first and the chosen one is brought back, so there is no need to
    // remember which was on show before.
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

    // This comes last because being in use overrides the labels that ownership has just set. A
    // missing preference counts as ball 0, the same default SetUpShop writes.
    if (prefreads::Int(prefs(), prefkeys::kBallSelection).value_or(0) == ballChosen) {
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
    // Going left from ball 0 of 3 gives -1, which is no ball. The loop then jumps to kMaxBalls - 1
    // and steps down to ball 2, the first number allBalls holds. Anywhere else the first step
    // already lands on a ball.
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
    // The mirror of LeftClick: going right from ball 2 of 3, the number climbs to kMaxBalls - 1,
    // drops to -1 and steps on to ball 0.
    ++ballChosen;
    while (!Contains(ballChosen)) {
        if (ballChosen + 1 > kMaxBalls - 1)
            ballChosen = -1;
        else
            ++ballChosen;
    }
    ChooseBall();
}

// What a press does depends on the ball's state: an owned ball is put in use, an unowned one is
// bought. Buying does not put it in use, so that takes a second press.
void BallChoseSettings::ChooseButton() {
    if (!ChosenIsKnown()) return;
    const auto chosen = static_cast<std::size_t>(ballChosen);
    const char16_t state = purchasedBalls[chosen];
    if (state == u'1') {
        if (ballSelection)
            ballSelection->SelectBall(ballChosen);
        else
            log::Error("the shop found no BallSelection; the ball's look changes at the next load");
        // Saved even when no BallSelection was found, so the choice is not lost.
        prefs().SetInt(prefkeys::kBallSelection, ballChosen);
        Show(activeText, true);
        Show(selectText, false);
        ShowPrice(false);
    } else if (state == u'0') {
        std::int32_t price = 0;
        if (!PriceOf(ballChosen, price)) return;
        KeyValueStore& store = prefs();
        // A wallet that equals the price is enough. With too few coins the press changes nothing,
        // and nothing is logged.
        if (prefreads::Wallet(store) < price) return;
        if (_coinCount) {
            _coinCount->DecreaseCoin(price);
        } else {
            // No display to tell, but the purchase must still cost its price.
            log::Error("the shop has no coin display wired");
            // Widened to 64 bits before the sign is turned, so no 32-bit price can overflow.
            prefreads::AddToWallet(store, -std::int64_t{price});
        }
        Show(activeText, false);
        Show(selectText, true);
        ShowPrice(false);
        // Both copies of the ownership must change together. The ball number is not a byte offset:
        // in "1é0" ball 2 sits at byte 3, because é takes two bytes in UTF-8.
        purchasedBalls[chosen] = u'1';
        // Only the bought ball's digit changes; every other character stays byte for byte.
        purchasedBallsCoder[CharacterStarts(purchasedBallsCoder)[chosen]] = '1';
        store.SetString(prefkeys::kPurchasedBalls, purchasedBallsCoder);
    } else {
        log::Error("error");
    }
}

// Built from the decoded characters, so it can differ from purchasedBallsCoder where a character
// was replaced by U+FFFD.
std::string BallChoseSettings::OwnershipCharacters() const {
    std::string out;
    for (char16_t c : purchasedBalls) AppendUtf8(out, c);
    return out;
}

bool BallChoseSettings::Contains(std::int32_t ball) const {
    return std::find(allBalls.begin(), allBalls.end(), ball) != allBalls.end();
}

// The guard for methods that index balls and purchasedBalls by ballChosen. Both sizes are tested
// because purchasedBalls is empty when the shop had no balls at set-up. A negative number is ruled
// out before the cast, which would make it huge.
bool BallChoseSettings::ChosenIsKnown() const {
    if (ballChosen >= 0 && static_cast<std::size_t>(ballChosen) < balls.size() &&
        static_cast<std::size_t>(ballChosen) < purchasedBalls.size())
        return true;
    log::Error("the shop has no ball ", ballChosen, " on show; set it up first");
    return false;
}

// There may be fewer prices than balls: with 3 prices, ball 3 has none. price is left untouched on
// failure, so callers must test the result.
bool BallChoseSettings::PriceOf(std::int32_t ball, std::int32_t& price) const {
    if (ball < 0 || static_cast<std::size_t>(ball) >= ballPrices.size()) {
        log::Error("ball ", ball, " has no price; it cannot be bought");
        return false;
    }
    price = ballPrices[static_cast<std::size_t>(ball)];
    return true;
}

// The coin is hidden by making it transparent, not by switching its object off as the other two
// are.
void BallChoseSettings::ShowPrice(bool shown) {
    Show(buyText, shown);
    Show(buyImage, shown);
    if (coinImage) coinImage->color = {1, 1, 1, shown ? 1.0f : 0.0f};
}

// Makes the shop's operations and state reachable by name. The computed entries work out their
// value from the object they are given, so they need no upkeep when the shop changes.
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
                  [](const BallChoseSettings& b) { return b.OwnershipCharacters(); })
        .Computed("ballCount",
                  [](const BallChoseSettings& b) { return static_cast<int>(b.balls.size()); })
        .Computed("activeText", [](const BallChoseSettings& b) { return IsShown(b.activeText); })
        .Computed("selectText", [](const BallChoseSettings& b) { return IsShown(b.selectText); })
        .Computed("buyText",
                  [](const BallChoseSettings& b) {
                      // A price that is hidden, even through an inactive parent, reads as empty
                      // text, the same as a missing widget.
                      return b.buyText && b.buyText->gameObject().activeInHierarchy()
                                 ? b.buyText->text
                                 : std::string();
                  })
        .Computed("buyImage", [](const BallChoseSettings& b) { return IsShown(b.buyImage); });
}

}  // namespace rw
