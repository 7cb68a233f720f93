// The neon rainbow mode: while it is on, the shared "Neon" material cycles through six hues once a
// run has started, coins count double, and the warp streaks take random colours.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Material;
class ParticleSystem;
struct ParticleColor;
class Top;

class MaterialChangeScript : public Behaviour {
public:
    Top* _player = nullptr;
    Material* _material = nullptr;
    float dummyTimer = 0;
    std::int32_t renkler = 0;
    float d1 = 0, d2 = 1, d3 = 1;
    bool colorChanging = false;
    bool isRainbow = false;
    // How fast the cycle's time runs: 1 as designed; below 1 a calmer sweep for players who asked
    // for reduced motion.
    float sweepRate = 1;

    void Awake() override;
    void Start() override;
    void Update() override;

    void DoColorChange(bool isDoing) { colorChanging = isDoing; }
    void TurnNeonToOriginal();

private:
    void ColorChangerr();
    void Paint(float r, float g, float b);
};

class WarpParticlesColorChanger : public Behaviour {
public:
    bool isRainbow = false;
    ParticleSystem* _particleSystem = nullptr;
    ParticleColor* colorModule = nullptr;

    void Start() override;
};

// MaterialChangeScript's fields and operations, for the snapshot and the script.
void RegisterMaterialChangeScript(Registry& registry);

}  // namespace rw
