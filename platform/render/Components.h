// What the game sets on things it shows; the renderer reads these (headless runs keep the state).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Random.h"

namespace rw {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

inline Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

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

// Colours picked along a particle's life, t from 0 (born) to 1 (gone).
struct GradientKey {
    float t = 0;
    Color color;
};
struct Gradient {
    std::vector<GradientKey> keys;  // in rising t
    Color Evaluate(float t) const;
};

// What colour a particle has over its life.
struct ParticleColor {
    enum class Mode {
        Color,        // one colour for every particle
        Gradient,     // each particle runs through the gradient as it ages
        RandomColor,  // each particle keeps one colour drawn at random from the gradient
    };
    Mode mode = Mode::Color;
    Color color{1, 1, 1, 1};
    Gradient gradient;
};

struct Particle {
    Vec3 position;  // in the system's space (world, or the emitter's frame when local)
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;  // the colour drawn at birth (used in RandomColor mode)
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

    // The look and the motion; the scene sets these, the defaults give a soft white puff.
    int burstCount = 0;   // particles let out at once on every Play
    bool looping = true;  // false: the system emits only for `duration` seconds after Play
    float duration = 1;
    bool localSpace = false;  // particles ride along with the emitter
    int maxParticles = 500;
    float lifetimeMin = 1, lifetimeMax = 1;
    float speedMin = 1, speedMax = 1;
    float sizeMin = 0.2f, sizeMax = 0.2f;
    float endSize = 1;  // size at the end of life, as a factor of the start size
    Vec3 gravity{};
    float drag = 0;  // fraction of the velocity lost per second
    // Particles are born in a box of this size round the emitter (all zero: at its centre),
    // heading along `direction` with `spread` of random direction mixed in (1: any direction).
    Vec3 boxSize{};
    float clearRadius = 0;  // no particle is born this close to the emitter's z axis
    Vec3 direction{0, 1, 0};
    float spread = 1;
    float fadeIn = 0;      // fraction of life spent fading in
    float fadeOut = 0.3f;  // fraction of life spent fading out
    // Billboards stretch along their motion by this many seconds of travel (0: round sprites).
    float stretch = 0;
    float brightness = 1;  // colours above 1 bloom
    ParticleColor colorOverLifetime;
    std::uint32_t randomSeed = 1;

    // Simulation state, kept here so headless runs and tests see it.
    std::vector<Particle> particles;
    double lastStepTime = -1;  // game time of the last step; -1 before the first
    float emitClock = 0;       // seconds of emission since the last Play
    float emitDebt = 0;        // fractional particle owed to the emission rate
    int playsSeen = 0;
    Random random;  // its own generator, so particles never shift the game's random sequence
    bool seeded = false;

private:
    bool playing_ = false;
    int plays_ = 0;
};

// The light and the air of the scene: where the light comes from, the ambient light from above
// and below, and the fog that fades far things into the night. The renderer uses the first enabled
// one it finds, and neutral values without one.
class Environment : public Component {
public:
    bool enabled = true;
    Vec3 lightDirection{0.3f, -0.8f, 0.5f};  // the way the light travels
    Color lightColor{1, 1, 1, 1};
    Color ambientSky{0.2f, 0.2f, 0.3f, 1};
    Color ambientGround{0.05f, 0.05f, 0.08f, 1};
    Color fogColor{0.02f, 0.0f, 0.05f, 1};
    float fogStart = 60;
    float fogEnd = 300;
};

}  // namespace rw
