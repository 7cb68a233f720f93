// The on-screen jump button: a jump the moment the finger touches it, or the desktop's jump keys
// (Up, W, a pad's A) press it, while it shows.
#pragma once

#include "platform/Behaviour.h"
#include "platform/ui/Widgets.h"

namespace rw {

class Registry;

class Top;

class JumpButtonScript : public Behaviour, public PointerDownHandler {
public:
    // The virtual button the desktop's jump keys press.
    static constexpr const char* kKeyButton = "JumpButton";

    Top* _player = nullptr;

    void Update() override;
    void OnPointerDown() override;
};

// JumpButtonScript's fields and operations, for the snapshot and the script.
void RegisterJumpButtonScript(Registry& registry);

}  // namespace rw
