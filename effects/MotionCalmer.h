// "REDUCED MOTION": a slower rainbow sweep, fewer, dimmer and shorter warp streaks, and a camera
// that no longer rolls or slides into turns. Read when the scene starts and again whenever the
// setting is switched, so a change made on the pause screen shows when the run resumes.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class CameraRig;
class MaterialChangeScript;
class ParticleSystem;

class MotionCalmer : public Behaviour {
public:
    MaterialChangeScript* neon = nullptr;
    ParticleSystem* warp = nullptr;
    CameraRig* rig = nullptr;

    // The calm values: a quarter-speed sweep (four seconds a hue), a fifth of the streaks at
    // under half the brightness and length, and no lean.
    float calmSweepRate = 0.25f;
    int calmWarpParticles = 120;
    float calmWarpBrightness = 1.2f;
    float calmWarpStretch = 0.02f;

    void Start() override;
    // Calm or full motion, as the store says now.
    void Apply();
    bool calm() const { return calm_; }

private:
    struct Full {
        int warpParticles = 0;
        float warpBrightness = 0, warpStretch = 0;
        float leanRoll = 0, leanShift = 0;
    } full_;
    bool captured_ = false;
    bool calm_ = false;
};

}  // namespace rw
