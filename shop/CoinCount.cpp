#include "shop/CoinCount.h"

#include <cstdint>
#include <string>

#include "platform/GameObject.h"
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
    const std::int32_t coins = prefreads::AddToWallet(prefs(), -std::int64_t{amount});
    if (_coinText) _coinText->text = std::to_string(coins);
}

}  // namespace rw
