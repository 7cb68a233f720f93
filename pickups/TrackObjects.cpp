/*
 * Spins power-ups by elapsed time, so the speed does not depend on frame rate.
 */
#include "pickups/TrackObjects.h"

#include "platform/GameObject.h"
#include "platform/Time.h"

namespace rw {

void PowerupRotate::Update() {
    transform().Rotate(Vec3::Up(), powerupRotation * time().deltaTime, Space::Self);
}

}  // namespace rw
