// Particle systems move on the CPU, in the platform layer, so a headless run keeps the same state
// as a drawn one and the renderer only turns particles into billboards.
#pragma once

#include "platform/Math.h"
#include "platform/render/Components.h"

namespace rw {

class Scene;

// Brings every active particle system of the scene up to game time `now` (seconds). Time already
// simulated is not simulated again, so the engine and the renderer may both call it in a frame.
void StepParticles(Scene& scene, double now);

// Moves one system on by dt seconds of game time (its simulation speed is applied here): starts a
// burst for every Play since the last step, emits, ages, moves and retires particles.
void StepParticleSystem(ParticleSystem& ps, float dt);

// A particle as it is drawn now: its colour (alpha holds the fade) and its size.
Color ParticleColorNow(const ParticleSystem& ps, const Particle& p);
float ParticleSizeNow(const ParticleSystem& ps, const Particle& p);

}  // namespace rw
