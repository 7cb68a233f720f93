// The camera rig: it stands where FollowMyBall puts it (on the track's centre line under the
// ball), turns with the track, leans into turns as the ball's animation bools say, and widens its
// lens in narrow windows so the whole track width stays in view.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class Animator;
class Camera;
class GameObject;

class CameraRig : public Behaviour {
public:
    GameObject* track = nullptr;   // the marker whose heading the rig follows (middle)
    Animator* animator = nullptr;  // the ball's, with "Mid", "TurnLeft", "TurnRight"
    GameObject* pivot = nullptr;   // the child that leans
    Camera* lens = nullptr;        // the camera under the pivot, whose field of view is fitted
    // The lens shows at least this much vertically (wide windows) and horizontally (narrow ones),
    // in degrees.
    float verticalFov = 60;
    float minHorizontalFov = 60;
    // How fast the rig turns after the track and eases between poses, per second.
    float turnRate = 6;
    float poseRate = 3;
    // The lean into a turn: roll in degrees and a shift towards the inside.
    float leanRoll = 7;
    float leanShift = 0.8f;

    void Start() override;
    void LateUpdate() override;

private:
    void FitLens();

    float yaw_ = 0;
    float lean_ = 0;  // -1 left turn, 0 straight, 1 right turn
};

// The vertical field of view that shows at least verticalFov up and down and minHorizontalFov
// across in a window of this aspect (width over height).
float FittedFieldOfView(float verticalFov, float minHorizontalFov, float aspect);

}  // namespace rw
