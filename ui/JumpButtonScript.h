// The on-screen jump button: a jump the moment the finger touches it.
#pragma once

#include "platform/Behaviour.h"
#include "platform/ui/Widgets.h"

namespace rw {

class Registry;

class Top;

class JumpButtonScript : public Behaviour, public PointerDownHandler {
public:
    Top* _player = nullptr;

    void OnPointerDown() override;
};

// JumpButtonScript's fields and operations, for the snapshot and the script.
void RegisterJumpButtonScript(Registry& registry);

}  // namespace rw
