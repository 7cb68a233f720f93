// The run's coin wallet, on the in-run coin text: this run's coins, and every pickup added to the
// stored total at once.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Text;

class Coins : public Behaviour {
public:
    std::int32_t currentCoinCount = 0;
    Text* coinText = nullptr;

    void Awake() override;
    void AddCoin(int amount);
    std::int32_t GetCurrentCoinAmount() const { return currentCoinCount; }
};

// Coins's fields and operations, for the snapshot and the script.
void RegisterCoins(Registry& registry);

}  // namespace rw
