/*
 * Flips a flag and copies it to the ball's sphere collider, found by tag on each switch.
 */
#include "devtools/Noclip.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/physics/Colliders.h"

namespace rw {

void Noclip::NoClipSwitch() {
    noclip = !noclip;
    GameObject* ball = scene().FindWithTag("Player", true);
    auto* volume = ball ? ball->GetComponent<SphereCollider>() : nullptr;
    if (!volume) {
        log::Error("error: noclip found no ball with a sphere volume");
        return;
    }
    // The flag means contacts are on, so the first switch takes it from true to false and disables
    // the collider.
    volume->enabled = noclip;
}

void RegisterNoclip(Registry& r) {
    r.Class<Noclip>("Noclip")
        .Operation("NoClipSwitch", &Noclip::NoClipSwitch)
        .Field("noclip", &Noclip::noclip);
}

}  // namespace rw
