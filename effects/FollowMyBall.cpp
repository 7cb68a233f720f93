/*
 * Looks its tagged target up once at the start, then copies its position each frame; the sky's
 * turn scales with frame time.
 */
#include "effects/FollowMyBall.h"

#include "platform/Scene.h"
#include "platform/Time.h"

namespace rw {

void FollowMyBall::Start() {
    hedef = scene().FindWithTag("hedef");
}

void FollowMyBall::Update() {
    if (hedef) transform().SetPosition(hedef->transform().position());
}

void SkyBoxRotate::Update() {
    transform().Rotate(Vec3{0, rotationSpeed * time().deltaTime, 0}, Space::Self);
}

}  // namespace rw
