#include "effects/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/render/Components.h"
#include "run/Top.h"

namespace rw {

namespace {
// Frame-rate independent easing: the fraction of the gap closed in dt at this rate.
float Ease(float rate, float dt) {
    return 1.0f - std::exp(-rate * dt);
}

float WrapAngle(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0) deg += 360.0f;
    return deg - 180.0f;
}
}  // namespace

float FittedFieldOfView(float verticalFov, float minHorizontalFov, float aspect) {
    if (!(aspect > 0)) return verticalFov;
    const float halfV = std::tan(verticalFov * kDegToRad * 0.5f);
    const float halfH = std::tan(minHorizontalFov * kDegToRad * 0.5f);
    return 2.0f * std::atan(std::max(halfV, halfH / aspect)) * kRadToDeg;
}

void CameraRig::FitLens() {
    if (!lens) return;
    const int w = input().displayWidth(), h = input().displayHeight();
    // Before the window reports its size the lens keeps its plain vertical view.
    const float aspect = w > 0 && h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 0.0f;
    const float fitted = FittedFieldOfView(verticalFov, minHorizontalFov, aspect);
    lens->fieldOfView = Lerp(menuFov, fitted, run_);
    lens->transform().SetLocalPosition(Lerp(menuOffset, runOffset, run_));
    lens->transform().SetLocalEulerAngles({Lerp(menuPitch, runPitch, run_), 0, 0});
}

bool CameraRig::Running() const {
    return !ball || ball->isGamePlaying;
}

void CameraRig::Start() {
    run_ = Running() ? 1.0f : 0.0f;
    FitLens();
    if (track) yaw_ = track->transform().eulerAngles().y;
}

void CameraRig::LateUpdate() {
    const float dt = time().deltaTime;
    run_ += ((Running() ? 1.0f : 0.0f) - run_) * Ease(startRate, dt);
    // Close enough is there: the run's framing is exact from then on.
    if (run_ > 0.999f) run_ = 1;
    FitLens();
    if (track) {
        float target = track->transform().eulerAngles().y;
        yaw_ += WrapAngle(target - yaw_) * Ease(turnRate, dt);
        transform().SetRotation(Quat::Euler(0, yaw_, 0));
    }
    float want = 0;
    if (animator)
        want =
            animator->GetBool("TurnLeft") ? -1.0f : (animator->GetBool("TurnRight") ? 1.0f : 0.0f);
    lean_ += (want - lean_) * Ease(poseRate, dt);
    if (pivot) {
        // Leaning into the turn: roll towards its inside and slide a little that way.
        pivot->transform().SetLocalRotation(Quat::Euler(0, 0, -leanRoll * lean_));
        pivot->transform().SetLocalPosition({leanShift * lean_, 0, 0});
    }
}

}  // namespace rw
