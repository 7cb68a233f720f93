/*
 * Takes the text from its own object, replacing any coinText set before, and writes the run's
 * coins, 0 without coinsScript.
 */
#include "scoring/HighScoreShowCurrentCoins.h"

#include <string>

#include "pickups/Coins.h"
#include "platform/GameObject.h"
#include "platform/ui/Widgets.h"

namespace rw {

void HighScoreShowCurrentCoins::ShowSessionCoins() {
    coinText = gameObject().GetComponent<Text>();
    sessionCoins = coinsScript ? coinsScript->GetCurrentCoinAmount() : 0;
    if (coinText) coinText->text = std::to_string(sessionCoins);
}

}  // namespace rw
