// The magnet's pick-up volume: every coin it touches is caught and flies to the ball.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class CoinMagnet : public Behaviour {
public:
    void OnTriggerEnter(GameObject& other) override;
};

}  // namespace rw
