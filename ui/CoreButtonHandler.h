// The handler behind the screens' buttons: at scene start it opens the intro or the main menu;
// its operations switch screens, pick the music, start, pause and resume the run, and hold the
// sound, tilt and data-reset settings.
#pragma once

#include <array>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace rw {

class Registry;

class AudioSource;
class CoinCount;
class Image;
class MaterialChangeScript;
class ThemeSongScript;
class Top;

class CoreButtonHandler : public Behaviour {
public:
    // Its scene start must be done before the ball may start a run after a restart.
    static constexpr int kExecutionOrder = -50;

    GameObject* skorVeZiplama = nullptr;
    Top* _player = nullptr;
    AudioSource* playerAudioSource = nullptr;
    MaterialChangeScript* neonScript = nullptr;
    // Index 0 shows while the setting is on, index 1 while it is off.
    std::array<GameObject*, 2> musicTick{};
    std::array<GameObject*, 2> gameSoundsTick{};
    bool isMusicOn = false;
    bool isGameSoundOn = false;
    // The music player outlives scene loads; the reference notices if it goes all the same.
    ObjectRef music;
    ThemeSongScript* musicScript = nullptr;
    GameObject* resetDataWarning = nullptr;
    bool isGamePaused = false;
    std::vector<CoinCount*> coinCount;
    bool isGameNew = false;
    std::array<GameObject*, 2> gyroText{};
    bool isGyro = false;
    Image* sensitivityBlockImage = nullptr;
    // The coin and ball keys M, N and B; the scene switches them on with the developer tools.
    bool debugKeys = false;

    void Awake() override;
    void Start() override;
    // The developer keys M, N and B.
    void Update() override;

    // Menu flow.
    void StartGameButton();
    void BackToMainMenu();
    void GoToSettingsButton();
    void GoToShopping();
    void LoadMainMenu();
    void RestartButton();
    void InGamePause();

    // Settings.
    void MusicSwitch();
    void GameSoundsSwitch();
    void GyroSwitch();
    void ResetDataButton();
    void AcceptResetData();
    void DeclineResetData();

    // Developer shortcuts.
    void GiveCoin();
    void ReinstallGame();

private:
    void SetSoundsAtStart();
    // The settings screen's tilt row, sound rows and sensitivity slider, from the store.
    void RefreshGyroRow();
    void RefreshSoundRows();
    void StartGyroSlider();
    void RefreshCoinDisplays();
    void AddCoins(int amount);
    void PickSong(const char* musicType);
    // The music object, looked up again if the one held is gone.
    GameObject* LiveMusic();
    void SetGameSoundVolume(float volume);
};

// CoreButtonHandler's fields and operations, for the snapshot and the script.
void RegisterCoreButtonHandler(Registry& registry);

}  // namespace rw
