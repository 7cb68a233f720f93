#include "scoring/Score.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"

namespace rw {

void Score::Start() {
    scoreText = gameObject().GetComponent<Text>();
    if (scoreText) scoreText->text = "0";
    _player = scene().FindObjectOfType<Top>(true);
    if (_player) _player->SetSpeed(speedStart, rotationStart);
}

void Score::Dead(bool _isDead) {
    isDead = _isDead;
}

}  // namespace rw
