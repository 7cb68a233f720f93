// The camera rig: it stands where FollowMyBall puts it (on the track's centre line under the
// ball), turns with the track, and leans into turns as the ball's animation bools say.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class Animator;
class GameObject;

class CameraRig : public Behaviour {
public:
    GameObject* track = nullptr;   // the marker whose heading the rig follows (middle)
    Animator* animator = nullptr;  // the ball's, with "Mid", "TurnLeft", "TurnRight"
    GameObject* pivot = nullptr;   // the child that leans
    // How fast the rig turns after the track and eases between poses, per second.
    float turnRate = 6;
    float poseRate = 3;
    // The lean into a turn: roll in degrees and a shift towards the inside.
    float leanRoll = 7;
    float leanShift = 0.8f;

    void Start() override;
    void LateUpdate() override;

private:
    float yaw_ = 0;
    float lean_ = 0;  // -1 left turn, 0 straight, 1 right turn
};

}  // namespace rw
