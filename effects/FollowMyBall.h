// Keeps its object where the object tagged "hedef" is, every frame.
#pragma once

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace rw {

class FollowMyBall : public Behaviour {
public:
    ObjectRef hedef;

    void Start() override;
    void Update() override;
};

// Turns the sky slowly about its own vertical axis.
class SkyBoxRotate : public Behaviour {
public:
    static constexpr bool kOnlyShows = true;
    float rotationSpeed = 1;  // degrees per second

    void Update() override;
};

}  // namespace rw
