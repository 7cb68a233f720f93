// The revive offer's countdown on the death screen.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class ReviveCountDown : public Behaviour {
public:
    bool isCounting = false;

    void StartCountdown() { isCounting = true; }
    void StopCountdown() { isCounting = false; }
};

}  // namespace rw
