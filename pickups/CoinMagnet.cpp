/*
 * Coins entering the trigger stop reacting to mines, so one crossing a mine survives its flight.
 */
#include "pickups/CoinMagnet.h"

#include "pickups/Coin.h"
#include "platform/GameObject.h"

namespace rw {

void CoinMagnet::OnTriggerEnter(GameObject& other) {
    if (!other.CompareTag("Coin")) return;
    if (auto* coin = other.GetComponent<Coin>()) {
        coin->DisableMineCollision();
        coin->MagnetOn(true);
    }
}

}  // namespace rw
