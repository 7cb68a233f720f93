// The revive offer's countdown on the death screen: a ring fills from empty to full over
// countTime seconds while two bars and a label stand beside the offer.
#pragma once

#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;
class Image;

class ReviveCountDown : public Behaviour {
public:
    // Its fill is the elapsed share of the countdown; shown only while counting.
    Image* countdownImage = nullptr;
    // Two images, shown while counting.
    std::vector<Image*> blockImages;
    bool isCountdown = false;
    // Seconds since the countdown started.
    float counter = 0;
    // Shown while counting.
    GameObject* againText = nullptr;
    float countTime = 0;

    void Update() override;

    void StartCountdown();
    void StopCountdown();

private:
    void ShowParts(bool shown);
};

// ReviveCountDown's fields and operations, for the snapshot and the script.
void RegisterReviveCountDown(Registry& registry);

}  // namespace rw
