/*
 * Colours the neon material and sets the warp particles' colour mode, both from the same stored
 * rainbow switch. Awake settles the switch and passes it to the player, Start fetches the material
 * and paints it cyan, and Update sweeps the colour only while both the switch and colorChanging
 * are on.
 */
#include "effects/MaterialChangeScript.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/store/KeyValueStore.h"
#include "run/Top.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {
constexpr const char* kNeonMaterial = "Neon";
}

void MaterialChangeScript::Awake() {
    KeyValueStore& store = prefs();
    if (store.HasKey(prefkeys::kNeonRainbow)) {
        isRainbow = prefreads::Int(store, prefkeys::kNeonRainbow) == 1;
    } else {
        // A fresh installation starts with the mode on.
        store.SetInt(prefkeys::kNeonRainbow, 1);
        isRainbow = true;
    }
    if (_player) _player->IsDoubleCoinEnabled(isRainbow);
}

void MaterialChangeScript::Start() {
    _material = &engine().materials().Get(kNeonMaterial);
    Paint(0, 1, 1);
}

void MaterialChangeScript::Update() {
    if (colorChanging && isRainbow) ColorChangerr();
}

// Each of the six steps moves one channel while the other two hold, so a step has to begin at the
// colour where the one before it ended: from cyan (0, 1, 1), step 0 ends at (0, 0, 1) and step 1
// at (1, 0, 1).
void MaterialChangeScript::ColorChangerr() {
    // Tested before the timer advances, so the frame that reaches 1 still paints the old step; the
    // next frame moves on, with step 5 wrapping to 0. At a sweepRate of 0.5 a step takes about two
    // seconds.
    if (dummyTimer >= 1) {
        dummyTimer = 0;
        renkler = renkler + 1 == 6 ? 0 : renkler + 1;
    }
    dummyTimer += time().deltaTime * sweepRate;
    const float t = dummyTimer;
    switch (renkler) {
        case 0:
            d2 = Lerp(1.0f, 0.0f, t);
            break;  // towards blue
        case 1:
            d1 = Lerp(0.0f, 1.0f, t);
            break;  // magenta
        case 2:
            d3 = Lerp(1.0f, 0.0f, t);
            break;  // red
        case 3:
            d2 = Lerp(0.0f, 1.0f, t);
            break;  // yellow
        case 4:
            d1 = Lerp(1.0f, 0.0f, t);
            break;  // green
        default:
            d3 = Lerp(0.0f, 1.0f, t);
            break;  // back to cyan
    }
    Paint(d1, d2, d3);
}

// Leaves the sweep's channels, step and timer alone, so a sweep that goes on afterwards resumes
// where it stood.
void MaterialChangeScript::TurnNeonToOriginal() {
    Paint(0, 1, 1);
}

void MaterialChangeScript::Paint(float r, float g, float b) {
    // TurnNeonToOriginal can be called as an operation, so the material is fetched here if Start
    // has not done it yet.
    if (!_material) _material = &engine().materials().Get(kNeonMaterial);
    _material->SetColor("_EmissionColor", {r, g, b, 1});
    _material->SetColor("_BaseColor", {r, g, b, 1});
}

// The switch is read once here, so a later change to the stored value does not reach these
// particles.
void WarpParticlesColorChanger::Start() {
    isRainbow = prefreads::Int(prefs(), prefkeys::kNeonRainbow) == 1;
    _particleSystem = gameObject().GetComponent<ParticleSystem>();
    if (!_particleSystem) return;
    colorModule = &_particleSystem->colorOverLifetime;
    if (isRainbow) {
        // The gradient the scene gave the streaks, one random colour of it per particle.
        colorModule->mode = ParticleColor::Mode::RandomColor;
    } else {
        colorModule->mode = ParticleColor::Mode::Color;
        colorModule->color = {0, 1, 1, 1};
    }
}

void RegisterMaterialChangeScript(Registry& r) {
    r.Class<MaterialChangeScript>("MaterialChangeScript")
        .Operation("DoColorChange", &MaterialChangeScript::DoColorChange)
        .Operation("TurnNeonToOriginal", &MaterialChangeScript::TurnNeonToOriginal)
        .Field("isRainbow", &MaterialChangeScript::isRainbow)
        .Field("colorChanging", &MaterialChangeScript::colorChanging)
        .Field("renkler", &MaterialChangeScript::renkler)
        .Field("dummyTimer", &MaterialChangeScript::dummyTimer)
        .Computed("color", [](const MaterialChangeScript& m) {
            return Vec3{m.d1, m.d2, m.d3};
        });
    r.Class<WarpParticlesColorChanger>("WarpParticlesColorChanger")
        .Field("isRainbow", &WarpParticlesColorChanger::isRainbow);
}

}  // namespace rw
