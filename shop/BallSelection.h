// The ball in use gives the player's ball its look and size; balls on show turn slowly.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class GameObject;
class MeshRenderer;
class SphereCollider;

class BallSelection : public Behaviour {
public:
    std::vector<GameObject*> balls;  // templates, in ball-number order
    std::int32_t ballSelection = 0;
    GameObject* currentBall = nullptr;
    MeshRenderer* meshFilter = nullptr;
    SphereCollider* _collider = nullptr;

    void Start() override;
    void SelectBall(int selectedBall);

private:
    void SetBallRenderer();
};

class BallShowcase : public Behaviour {
public:
    static constexpr bool kOnlyShows = true;
    float xRotmin = 0, xRotmax = 0, yRotmin = 0, yRotmax = 0, zRotmin = 0, zRotmax = 0;
    float timeMin = 0, timeMax = 0;
    float xRot = 0, yRot = 0, zRot = 0;
    float timeX = 0, timeY = 0, timeZ = 0;
    float capTimeX = 0, capTimeY = 0, capTimeZ = 0;

    void Start() override;
    void Update() override;
};

// BallSelection's fields and operations, for the snapshot and the script.
void RegisterBallSelection(Registry& registry);

}  // namespace rw
