// A coin on the track: gone if it lies in a mine; once the magnet catches it, it flies to the ball
// while shrinking.
#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace rw {

class Coin : public Behaviour {
public:
    bool isMineCollisionOn = true;
    bool isMagnetOn = false;
    ObjectRef _player;
    float magnetSpeedStart = 0;
    float magnetSpeedCoef = 1;
    float _scale = 1;
    float scaleAdjustment = 1;

    void OnTriggerStay(GameObject& other) override;
    void Update() override;

    void DisableMineCollision() { isMineCollisionOn = false; }
    void MagnetOn(bool _isMagnetOn);
};

}  // namespace rw
