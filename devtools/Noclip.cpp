#include "devtools/Noclip.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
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
    volume->enabled = noclip;
}

}  // namespace rw
