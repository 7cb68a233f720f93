// The death screen's moment for a beaten best: when the run's score is above the best as it stood
// when the run started, a "NEW BEST" banner shows, the score counts up to its value, a ring bursts
// round it and a fanfare plays. A run that equals or stays under the old best shows none of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class AudioSource;
class GameObject;
class Image;
class MenuSceneManager;
class Text;
class Top;

class Registry;

class NewBestMoment : public Behaviour {
public:
    Top* ball = nullptr;
    MenuSceneManager* scores = nullptr;  // holds the score handed over at the death
    GameObject* deathScreen = nullptr;
    GameObject* banner = nullptr;
    Text* scoreText = nullptr;  // the death screen's score, counted up
    Image* burst = nullptr;     // a ring that grows and fades round the score
    AudioSource* sound = nullptr;
    std::string newBestSFX;
    float volume = 1;
    float countTime = 1.2f;
    float burstTime = 0.9f;

    // The best score as it stood when this run started.
    std::int32_t previousBest = 0;
    // The death screen on show has a new best.
    bool beaten = false;

    void Start() override;
    void Update() override;

    // A run's score beats the best when it is strictly above it; with no best yet (0), any score
    // that counted at all does.
    static bool Beats(std::int32_t score, std::int32_t best) { return score > best; }

private:
    void Begin();
    void Animate(float dt);

    bool wasPlaying_ = false;
    bool shown_ = false;
    float clock_ = 0;
    std::int32_t target_ = 0;
    Vec2 burstCentre_{};
    Vec2 burstSize_{};
    float bannerSize_ = 0;
};

// NewBestMoment's fields, for the snapshot.
void RegisterNewBestMoment(Registry& registry);

}  // namespace rw
