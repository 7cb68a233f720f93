// An on-screen display of the stored coin balance; a scene may hold several, all showing the
// same balance.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Text;

class CoinCount : public Behaviour {
public:
    Text* _coinText = nullptr;

    void Awake() override;
    void OnEnable() override;

    void ShowCoinAmount();
    // The only caller checks that the balance covers the amount; a script's call that does not
    // leaves an empty wallet rather than a debt.
    void DecreaseCoin(int amount);
};

// CoinCount's fields and operations, for the snapshot and the script.
void RegisterCoinCount(Registry& registry);

}  // namespace rw
