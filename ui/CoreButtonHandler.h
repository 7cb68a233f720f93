// The handler behind the screens' buttons; at scene start it opens the intro or the main menu.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class GameObject;
class MaterialChangeScript;
class ThemeSongScript;
class Top;

class CoreButtonHandler : public Behaviour {
public:
    // Its scene start must be done before the ball may start a run after a restart.
    static constexpr int kExecutionOrder = -50;

    GameObject* skorVeZiplama = nullptr;
    Top* _player = nullptr;
    GameObject* music = nullptr;
    ThemeSongScript* musicScript = nullptr;
    MaterialChangeScript* neonScript = nullptr;
    bool isGamePaused = false;
    bool isGameNew = false;

    void Awake() override;
    void Start() override;

    void StartGameButton();
    void BackToMainMenu();

private:
    void PickSong(const char* musicType);
};

}  // namespace rw
