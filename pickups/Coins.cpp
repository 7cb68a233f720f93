#include "pickups/Coins.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefReads.h"

namespace rw {

void Coins::Awake() {
    coinText = gameObject().GetComponent<Text>();
    if (coinText) coinText->text = "0";
}

void Coins::AddCoin(int amount) {
    // Both counts stop at the ends of their range: a script may add any amount, and a total
    // near the top must not wrap round to a debt.
    using Limits = std::numeric_limits<std::int32_t>;
    currentCoinCount = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{currentCoinCount} + amount, Limits::min(), Limits::max()));
    if (coinText) coinText->text = std::to_string(currentCoinCount);
    prefreads::AddToWallet(prefs(), amount);
}

void RegisterCoins(Registry& r) {
    r.Class<Coins>("Coins").Field("currentCoinCount", &Coins::currentCoinCount);
}

}  // namespace rw
