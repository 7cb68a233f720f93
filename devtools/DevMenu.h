// The developer menu over the game scene: the frame-rate displays, no-clip, the coin and data
// shortcuts, the test counter and the way to the tuning page. It exists only in builds started
// as a developer's (configuration dev.menu), where a small button on the main menu or the
// "DevMenu" virtual button (Ctrl+Shift+D in a window) opens and closes it.
#pragma once

#include <string_view>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;
class Text;

class DevMenu : public Behaviour {
public:
    // Ahead of the back-button handlers, so Escape closes the menu and does nothing else.
    static constexpr int kExecutionOrder = -60;
    static constexpr std::string_view kToggleButton = "DevMenu";

    GameObject* menu = nullptr;        // the menu's screen
    GameObject* fpsCounter = nullptr;  // the frame-rate counter's screen
    Text* statusText = nullptr;        // what the switches stand at

    void Update() override;

    void Open();
    void Close();
    void Toggle();
    // Shows the frame-rate counter, or hides it again.
    void ShowFpsCounter();
    void OpenTuningPage();

    bool isOpen() const;

private:
    void RefreshStatus();
};

// The tuning page's way back to the game scene.
class TuningPageExit : public Behaviour {
public:
    void BackToGame();
};

// DevMenu's fields and operations, for the snapshot and the script.
void RegisterDevMenu(Registry& registry);

}  // namespace rw
