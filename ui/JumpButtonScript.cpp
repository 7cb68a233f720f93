#include "ui/JumpButtonScript.h"

#include "run/Top.h"

namespace rw {

void JumpButtonScript::OnPointerDown() {
    if (_player) _player->JumpButtonPressed();
}

}  // namespace rw
