// The death screen's count of the coins taken in this run.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Coins;
class Text;

class HighScoreShowCurrentCoins : public Behaviour {
public:
    Coins* coinsScript = nullptr;
    Text* coinText = nullptr;
    std::int32_t sessionCoins = 0;

    void Start() override { ShowSessionCoins(); }
    void ShowSessionCoins();
};

}  // namespace rw
