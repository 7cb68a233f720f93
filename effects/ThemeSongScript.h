// The background music: the menus' song or the run's, each new song fading in from silence. It
// lives on the music object, which outlives every reload of the game scene.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class AudioSource;

class ThemeSongScript : public Behaviour {
public:
    AudioSource* _audioSource = nullptr;
    bool isChangingSong = false;
    float volume = 0.5f;  // reached at the end of a fade-in
    float counter = 0;    // seconds into the running fade-in
    float changeDuration = 5;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

    // "GameMusic" picks the run's song, anything else the menus'.
    void PickSong(std::string musicType);

private:
    void SetUpSingleton();
    void ChangeSong();
};

// ThemeSongScript's fields and operations, for the snapshot and the script.
void RegisterThemeSongScript(Registry& registry);

}  // namespace rw
