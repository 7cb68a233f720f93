// The on-screen jump button: a jump the moment the finger touches it.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class Top;

class JumpButtonScript : public Behaviour {
public:
    Top* _player = nullptr;

    void OnPointerDown();
};

}  // namespace rw
