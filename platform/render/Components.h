// What the game sets on things it shows; the renderer reads these (headless runs keep the state).
#pragma once

#include <map>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace rw {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// The camera the scene is seen through (the first enabled one found).
class Camera : public Component {
public:
    bool enabled = true;
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 400;
    Color clearColor{0.01f, 0.0f, 0.04f, 1};
};

class MeshRenderer : public Component {
public:
    bool enabled = true;
    std::string mesh;
    std::string material;
};

// Bool parameters that pick the camera pose (or any other animation state).
class Animator : public Component {
public:
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }

private:
    std::map<std::string, bool> bools_;
};

class ParticleSystem : public Component {
public:
    void Play() {
        playing_ = true;
        ++plays_;
    }
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // Times Play was called, so a burst that starts and ends between two looks is still seen.
    int playCount() const { return plays_; }

    float simulationSpeed = 1;
    float emissionRate = 10;  // particles per second

private:
    bool playing_ = false;
    int plays_ = 0;
};

}  // namespace rw
