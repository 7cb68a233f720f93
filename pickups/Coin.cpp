#include "pickups/Coin.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/physics/Colliders.h"

namespace rw {

void Coin::OnTriggerStay(GameObject& other) {
    if (other.CompareTag("Mine") && isMineCollisionOn) scene().Destroy(gameObject());
}

void Coin::MagnetOn(bool _isMagnetOn) {
    isMagnetOn = _isMagnetOn;
    // A flying coin moves every frame; the trigger world must follow it.
    if (auto* c = gameObject().GetComponent<SphereCollider>()) c->SetMoving(_isMagnetOn);
}

void Coin::Update() {
    if (!isMagnetOn) return;
    const float dt = time().deltaTime;
    magnetSpeedStart += dt;
    _scale = std::max(_scale - dt * scaleAdjustment, 0.2f);
    if (!_player) _player = scene().FindWithTag("Player");
    if (_player) {
        Vec3 from = transform().position();
        // Towards the ball's true place, not where this frame shows it between two steps.
        Vec3 to = engine().interpolation().TruePosition(_player->transform());
        Vec3 d = to - from;
        float dist = Length(d);
        float step = magnetSpeedStart * magnetSpeedCoef;
        transform().SetPosition(dist <= step || dist == 0 ? to : from + d * (step / dist));
    }
    transform().SetLocalScale({_scale, _scale, _scale});
}

}  // namespace rw
