#include "shop/CoinCount.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"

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
    if (_coinText) _coinText->text = std::to_string(store.GetInt(prefkeys::kCoin));
}

void CoinCount::DecreaseCoin(int amount) {
    KeyValueStore& store = prefs();
    store.SetInt(prefkeys::kCoin, store.GetInt(prefkeys::kCoin) - amount);
    if (_coinText) _coinText->text = std::to_string(store.GetInt(prefkeys::kCoin));
}

}  // namespace rw
