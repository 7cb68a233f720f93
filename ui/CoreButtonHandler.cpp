#include "ui/CoreButtonHandler.h"

#include "effects/MaterialChangeScript.h"
#include "effects/ThemeSongScript.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "run/Top.h"
#include "ui/PrefKeys.h"

namespace rw {

void CoreButtonHandler::Awake() {
    KeyValueStore& store = prefs();
    if (!store.HasKey(prefkeys::kIsGameNew)) {
        isGameNew = true;
    } else {
        int v = store.GetInt(prefkeys::kIsGameNew);
        if (v == 2) isGameNew = true;
        if (v == 1) isGameNew = false;
    }
}

void CoreButtonHandler::Start() {
    music = scene().FindWithTag("Music", true);
    musicScript = music ? music->GetComponent<ThemeSongScript>() : nullptr;
    neonScript = scene().FindObjectOfType<MaterialChangeScript>(true);
    _player = scene().FindObjectOfType<Top>(true);
    skorVeZiplama = scene().FindWithTag("SkorVeZıplama");
    if (skorVeZiplama) skorVeZiplama->SetActive(false);
    if (!_player) return;
    if (isGameNew)
        _player->InIntroScene();
    else
        BackToMainMenu();
}

void CoreButtonHandler::BackToMainMenu() {
    if (skorVeZiplama) skorVeZiplama->SetActive(false);
    if (isGamePaused) {
        isGamePaused = false;
        PickSong("GameMusic");
        if (_player) _player->ContinueGame();
        return;
    }
    PickSong("MenuMusic");
    if (_player) _player->InMenuScene();
}

void CoreButtonHandler::StartGameButton() {
    if (skorVeZiplama) skorVeZiplama->SetActive(true);
    if (neonScript) neonScript->DoColorChange(true);
    if (_player) _player->StartGame();
    prefs().SetInt(prefkeys::kNeonRainbow, 0);
    PickSong("GameMusic");
}

void CoreButtonHandler::PickSong(const char* musicType) {
    if (musicScript) musicScript->PickSong(musicType);
}

}  // namespace rw
