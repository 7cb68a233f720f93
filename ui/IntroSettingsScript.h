// The first-run intro's buttons: a page of welcome, then the choice between tilt and on-screen
// steering, which takes effect at once.
#pragma once

#include <array>
#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;

class IntroSettingsScript : public Behaviour {
public:
    std::vector<GameObject*> introSettings;  // the pages; 1 holds the steering choice
    // Index 1 shows while tilt is chosen, index 0 while on-screen controls are.
    std::array<GameObject*, 2> blackBlocks{};

    void NextButton();
    void ChooseGyro();
    void ChooseButtons();
    void IntroFinished();

private:
    void ApplyControls();
};

// IntroSettingsScript's fields and operations, for the snapshot and the script.
void RegisterIntroSettingsScript(Registry& registry);

}  // namespace rw
