// The run's coin wallet, on the in-run coin text.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Coins : public Behaviour {
public:
    std::int32_t currentCoinCount = 0;

    void AddCoin(int amount) { currentCoinCount += amount; }
    std::int32_t GetCurrentCoinAmount() const { return currentCoinCount; }
};

}  // namespace rw
