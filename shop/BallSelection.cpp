/*
 * Gives the player's ball the mesh, scale and collider radius of one template ball, picked by a
 * number that is read from the store at the start or passed in later. Start must run first,
 * because it finds the ball and the components that the copying writes to. Separately, balls on
 * show are turned a little each frame, at a rate set per axis by timers that restart after random
 * spans.
 */
#include "shop/BallSelection.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

void BallSelection::Start() {
    currentBall = scene().FindWithTag("Player", true);
    _collider = currentBall ? currentBall->GetComponent<SphereCollider>() : nullptr;
    meshFilter = currentBall ? currentBall->GetComponent<MeshRenderer>() : nullptr;
    if (const std::optional<std::int32_t> stored =
            prefreads::Int(prefs(), prefkeys::kBallSelection))
        ballSelection = *stored;
    SetBallRenderer();
}

// Changes the ball in the scene only. The number is not written to the store here, except when it
// is out of range and falls back to 0.
void BallSelection::SelectBall(int selectedBall) {
    ballSelection = selectedBall;
    SetBallRenderer();
}

void BallSelection::SetBallRenderer() {
    // Checked before the range, so that the fallback to ball 0 below has a template to point at.
    if (balls.empty() || !currentBall) return;
    if (ballSelection < 0 || static_cast<size_t>(ballSelection) >= balls.size()) {
        // A damaged or outdated store: fall back to the ball everyone owns, and remember that.
        log::Error("ball in use ", ballSelection, " is not in the collection of ", balls.size(),
                   "; using ball 0");
        ballSelection = 0;
        prefs().SetInt(prefkeys::kBallSelection, 0);
    }
    const GameObject& templ = *balls[static_cast<size_t>(ballSelection)];
    // A template without a mesh or collider leaves that part of the ball as it was.
    if (auto* look = templ.GetComponent<MeshRenderer>(); look && meshFilter)
        meshFilter->mesh = look->mesh;
    currentBall->transform().SetLocalScale(templ.transform().localScale());
    if (auto* volume = templ.GetComponent<SphereCollider>(); volume && _collider)
        _collider->radius = volume->radius;
}

void BallShowcase::Start() {
    capTimeX = engine().showRandom().Range(timeMin, timeMax);
    capTimeY = engine().showRandom().Range(timeMin, timeMax);
    capTimeZ = engine().showRandom().Range(timeMin, timeMax);
}

void BallShowcase::Update() {
    const float dt = time().deltaTime;
    timeX += dt;
    timeY += dt;
    timeZ += dt;
    // Each axis has its own timer and cap, so the three restart at different moments.
    for (auto [t, cap] :
         {std::pair{&timeX, &capTimeX}, std::pair{&timeY, &capTimeY}, std::pair{&timeZ, &capTimeZ}})
        if (*t > *cap) {
            *t = 0;
            *cap = engine().showRandom().Range(timeMin, timeMax);
        }
    // A fixed turn per frame, as the showcase was tuned: it does not scale with the frame's length.
    xRot = Lerp(xRotmin, xRotmax, timeX) * 0.0167f;
    // The timer itself is the blend factor: with limits 10 and 30, a timer at 0.5 gives 20 *
    // 0.0167 = 0.334.
    yRot = Lerp(yRotmin, yRotmax, timeY) * 0.0167f;
    zRot = Lerp(zRotmin, zRotmax, timeZ) * 0.0167f;
    transform().Rotate(Vec3{xRot, yRot, zRot}, Space::Self);
}

void RegisterBallSelection(Registry& r) {
    r.Class<BallSelection>("BallSelection")
        .Operation("SelectBall", &BallSelection::SelectBall)
        .Field("ballSelection", &BallSelection::ballSelection);
}

}  // namespace rw
