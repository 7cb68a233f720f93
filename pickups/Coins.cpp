#include "pickups/Coins.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"

namespace rw {

void Coins::Awake() {
    coinText = gameObject().GetComponent<Text>();
    if (coinText) coinText->text = "0";
}

void Coins::AddCoin(int amount) {
    currentCoinCount += amount;
    if (coinText) coinText->text = std::to_string(currentCoinCount);
    KeyValueStore& store = prefs();
    if (!store.HasKey(prefkeys::kCoin)) store.SetInt(prefkeys::kCoin, 0);
    store.SetInt(prefkeys::kCoin, store.GetInt(prefkeys::kCoin) + amount);
}

void RegisterCoins(Registry& r) {
    r.Class<Coins>("Coins").Field("currentCoinCount", &Coins::currentCoinCount);
}

}  // namespace rw
