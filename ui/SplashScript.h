// The splash screen, in a scene of its own: its image holds for a second, fades out, and then
// the game scene loads.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;
class Image;

class SplashScript : public Behaviour {
public:
    float counter = 0;      // seconds shown so far
    float counterTime = 0;  // seconds until the game scene loads; must exceed 1 for the fade
    Image* textImage = nullptr;
    GameObject* loadingText = nullptr;

    void Awake() override;
    void Update() override;

private:
    bool reportedBadTime_ = false;
    bool loading_ = false;
};

// SplashScript's fields and operations, for the snapshot and the script.
void RegisterSplashScript(Registry& registry);

}  // namespace rw
