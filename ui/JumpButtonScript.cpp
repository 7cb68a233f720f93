/*
 * Sends the key button's press through OnPointerDown, the same path a touch takes, on to the ball;
 * with no ball wired, nothing happens.
 */
#include "ui/JumpButtonScript.h"

#include "run/Top.h"

#include "platform/Input.h"
#include "platform/Registry.h"

namespace rw {

void JumpButtonScript::Update() {
    if (input().GetButtonDown(kKeyButton)) OnPointerDown();
}

void JumpButtonScript::OnPointerDown() {
    if (_player) _player->JumpButtonPressed();
}

void RegisterJumpButtonScript(Registry& r) {
    r.Class<JumpButtonScript>("JumpButtonScript")
        .Operation("OnPointerDown", &JumpButtonScript::OnPointerDown);
}

}  // namespace rw
