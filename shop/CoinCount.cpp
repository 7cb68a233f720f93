/*
 * Shows the stored coin balance as text and takes coins from it. The store holds the balance, so a
 * text is only as fresh as its last refresh, and a deduction through one display rewrites that
 * display's text alone.
 */
#include "shop/CoinCount.h"

#include <cstdint>
#include <string>

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

void CoinCount::Awake() {
    _coinText = gameObject().GetComponent<Text>();
}

void CoinCount::OnEnable() {
    ShowCoinAmount();
}

void CoinCount::ShowCoinAmount() {
    KeyValueStore& store = prefs();
    if (!store.HasKey(prefkeys::kCoin)) store.SetInt(prefkeys::kCoin, 0);
    if (_coinText) _coinText->text = std::to_string(prefreads::Wallet(store));
}

void CoinCount::DecreaseCoin(int amount) {
    // Widened to 64 bits before the minus sign, since negating the lowest 32-bit value would
    // overflow.
    const std::int32_t coins = prefreads::AddToWallet(prefs(), -std::int64_t{amount});
    if (_coinText) _coinText->text = std::to_string(coins);
}

void RegisterCoinCount(Registry& r) {
    r.Class<CoinCount>("CoinCount")
        .Operation("ShowCoinAmount", &CoinCount::ShowCoinAmount)
        .Operation("DecreaseCoin", &CoinCount::DecreaseCoin)
        .Computed("text", [](const CoinCount& c) {
            return c._coinText ? c._coinText->text : std::string();
        });
}

}  // namespace rw
