// The camera rig: it stands where FollowMyBall puts it (on the track's centre line under the
// ball), turns with the track, leans into turns as the ball's animation bools say, and widens its
// lens in narrow windows so the whole track width stays in view. Before a run it holds a closer
// pose with a plain lens, where the resting ball is the menu's picture; when the run starts it
// eases out to the run's pose.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class Animator;
class Camera;
class GameObject;
class Top;

class CameraRig : public Behaviour {
public:
    GameObject* track = nullptr;   // the marker whose heading the rig follows (middle)
    Animator* animator = nullptr;  // the ball's, with "Mid", "TurnLeft", "TurnRight"
    GameObject* pivot = nullptr;   // the child that leans
    Camera* lens = nullptr;        // the camera under the pivot, whose field of view is fitted
    Top* ball = nullptr;           // whose run decides the pose; none: always the run's pose
    // Where the lens sits under the pivot and how far it tips down, before and during a run.
    Vec3 menuOffset{}, runOffset{};
    float menuPitch = 0, runPitch = 0;
    // The menu's lens: this vertical view, not widened.
    float menuFov = 60;
    // The lens shows at least this much vertically (wide windows) and horizontally (narrow ones),
    // in degrees.
    float verticalFov = 60;
    float minHorizontalFov = 60;
    // How fast the rig turns after the track and eases between poses, per second.
    float turnRate = 6;
    float poseRate = 3;
    float startRate = 4;  // from the menu's pose to the run's
    // The lean into a turn: roll in degrees and a shift towards the inside.
    float leanRoll = 7;
    float leanShift = 0.8f;

    void Start() override;
    void LateUpdate() override;

private:
    void FitLens();
    bool Running() const;

    float yaw_ = 0;
    float run_ = 0;   // 0 the menu's pose, 1 the run's
    float lean_ = 0;  // -1 left turn, 0 straight, 1 right turn
};

// The vertical field of view that shows at least verticalFov up and down and minHorizontalFov
// across in a window of this aspect (width over height).
float FittedFieldOfView(float verticalFov, float minHorizontalFov, float aspect);

}  // namespace rw
