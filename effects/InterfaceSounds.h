// The sounds of the interface and of the run's progress: a tick for every button of the scene, a
// till for a ball bought in the shop instead of the tick, and a whoosh each time the ball's speed
// steps up during a run. They play on the ball's sound source, so the game-sound setting mutes
// them with the ball's own. It only reads the game.
#pragma once

#include <string>

#include "platform/Behaviour.h"

namespace rw {

class AudioSource;
class BallChoseSettings;
class Button;
class Top;

class InterfaceSounds : public Behaviour {
public:
    AudioSource* sound = nullptr;
    Top* ball = nullptr;
    BallChoseSettings* shop = nullptr;
    Button* buyButton = nullptr;  // the shop's button that buys the ball on show
    std::string tapSFX, buySFX, speedUpSFX;
    float volume = 1;

    void Start() override;
    void Update() override;

private:
    void Play(const std::string& clip);
    int Owned() const;
    void Pressed(const Button& button);

    int owned_ = 0;
    float speed_ = 0;
};

}  // namespace rw
