#include "shop/CoinCount.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Registry.h"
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

void RegisterCoinCount(Registry& r) {
    r.Class<CoinCount>("CoinCount")
        .Operation("ShowCoinAmount", &CoinCount::ShowCoinAmount)
        .Operation("DecreaseCoin", &CoinCount::DecreaseCoin)
        .Computed("text", [](const CoinCount& c) {
            return c._coinText ? c._coinText->text : std::string();
        });
}

}  // namespace rw
