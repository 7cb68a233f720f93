/*
 * Ages, moves and emits particles, and works out their present look. StepParticles turns game time
 * into a step for each system in the scene, and StepParticleSystem first updates the living
 * particles, then emits new ones, so a newborn is not aged twice. The colour and size functions
 * change nothing; they derive the look from a particle's age and its system's settings. Random
 * draws come from the system's own generator in a fixed order, so reordering them changes what a
 * seed produces.
 */
#include "platform/render/ParticleSim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace rw {

namespace {

// A long pause (a hidden emitter shown again, a stalled frame) does not replay as one huge step.
constexpr float kLongestStep = 0.25f;

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// A uniform height and a uniform angle spread the directions evenly over the sphere. The max keeps
// rounding from putting a negative number under the root.
Vec3 RandomUnit(Random& rng) {
    float z = rng.Range(-1.0f, 1.0f);
    float phi = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
    float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

void Emit(ParticleSystem& ps, int count, float spanDt) {
    const Transform& t = ps.transform();
    // In local space particles are stored relative to the emitter, so its pose is left out here.
    const Vec3 origin = ps.localSpace ? Vec3{} : t.position();
    const Quat rot = ps.localSpace ? Quat{} : t.rotation();
    Random& rng = ps.random;
    for (int k = 0; k < count; ++k) {
        // At the cap the rest of the batch is dropped, not saved for later.
        if (static_cast<int>(ps.particles.size()) >= ps.maxParticles) return;
        Particle p;
        Vec3 inBox{ps.boxSize.x * rng.Range(-0.5f, 0.5f), ps.boxSize.y * rng.Range(-0.5f, 0.5f),
                   ps.boxSize.z * rng.Range(-0.5f, 0.5f)};
        const float off = std::sqrt(inBox.x * inBox.x + inBox.y * inBox.y);
        if (ps.clearRadius > 0 && off < ps.clearRadius) {
            // Pushed out to the clear radius, and a little beyond, keeping its bearing.
            const float a = off > 1e-4f ? std::atan2(inBox.y, inBox.x)
                                        : rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
            // A clear radius of 2 puts the particle between 2 and 3 from the axis.
            const float r = ps.clearRadius + rng.Range(0.0f, ps.clearRadius * 0.5f);
            inBox.x = r * std::cos(a);
            inBox.y = r * std::sin(a);
        }
        Vec3 dir = Normalized(ps.direction * (1 - ps.spread) + RandomUnit(rng) * ps.spread);
        // A short result means direction and random part cancelled out, leaving no heading to use.
        if (Length(dir) < 0.5f) dir = RandomUnit(rng);
        p.position = origin + rot * inBox;
        p.velocity = rot * dir * rng.Range(ps.speedMin, ps.speedMax);
        // The floor keeps age / lifetime from dividing by zero.
        p.lifetime = std::max(1e-3f, rng.Range(ps.lifetimeMin, ps.lifetimeMax));
        p.size = rng.Range(ps.sizeMin, ps.sizeMax);
        p.color = ps.colorOverLifetime.mode == ParticleColor::Mode::RandomColor
                      ? ps.colorOverLifetime.gradient.Evaluate(rng.Value())
                      : ps.colorOverLifetime.color;
        // Particles let out during a step are spread over it, so a steady stream has no gaps.
        float early = spanDt > 0 ? rng.Range(0.0f, spanDt) : 0.0f;
        p.age = early;
        p.position += p.velocity * early;
        ps.particles.push_back(p);
    }
}

}  // namespace

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return {};
    if (t <= keys.front().t) return keys.front().color;
    for (size_t k = 1; k < keys.size(); ++k)
        if (t <= keys[k].t) {
            float span = keys[k].t - keys[k - 1].t;
            float u = span > 0 ? (t - keys[k - 1].t) / span : 1.0f;
            return Mix(keys[k - 1].color, keys[k].color, u);
        }
    return keys.back().color;
}

void StepParticleSystem(ParticleSystem& ps, float dt) {
    if (!ps.seeded) {
        ps.random.Seed(ps.randomSeed);
        ps.seeded = true;
    }
    // The cap applies before the speed: a 2 second pause at speed 2 advances 0.5 seconds.
    const float sdt = std::clamp(dt, 0.0f, kLongestStep) * std::max(0.0f, ps.simulationSpeed);

    // Age and move what is alive; the dead are swapped out.
    for (size_t k = 0; k < ps.particles.size();) {
        Particle& p = ps.particles[k];
        p.age += sdt;
        if (p.age >= p.lifetime) {
            // k stays put, so the particle moved into this place is updated next.
            p = ps.particles.back();
            ps.particles.pop_back();
            continue;
        }
        p.velocity += ps.gravity * sdt;
        // The floor stops strong drag from reversing the motion: drag 5 over 0.25 seconds would
        // give a factor of -0.25, and gives 0.
        p.velocity = p.velocity * std::max(0.0f, 1 - ps.drag * sdt);
        p.position += p.velocity * sdt;
        ++k;
    }

    // Several Plays since the last step give one burst, and it comes out even if Stop was called
    // in between.
    if (ps.playCount() != ps.playsSeen) {
        ps.playsSeen = ps.playCount();
        ps.emitClock = 0;
        ps.emitDebt = 0;
        Emit(ps, ps.burstCount, 0);
    }
    if (ps.isPlaying() && (ps.looping || ps.emitClock < ps.duration)) {
        // Carries fractions over: at 10 per second and steps of 0.0625, the debt is 0.625 and
        // emits none, then 1.25 emits one and leaves 0.25.
        ps.emitDebt += std::max(0.0f, ps.emissionRate) * sdt;
        int n = static_cast<int>(ps.emitDebt);
        ps.emitDebt -= static_cast<float>(n);
        Emit(ps, n, sdt);
        ps.emitClock += sdt;
    }
}

void StepParticles(Scene& scene, double now) {
    for (ParticleSystem* ps : scene.FindObjectsOfType<ParticleSystem>()) {
        // The first step has no length, yet it still lets out the burst of a Play already made.
        double dt = ps->lastStepTime < 0 ? 0.0 : now - ps->lastStepTime;
        ps->lastStepTime = now;
        if (dt < 0) dt = 0;  // a clock that went back (a reload) starts afresh
        StepParticleSystem(*ps, static_cast<float>(dt));
    }
}

Color ParticleColorNow(const ParticleSystem& ps, const Particle& p) {
    const float t = Clamp01(p.age / p.lifetime);
    Color c = p.color;
    // Color and Gradient read the system's present settings, so changing them recolours living
    // particles; RandomColor keeps the colour drawn at birth.
    switch (ps.colorOverLifetime.mode) {
        case ParticleColor::Mode::Color:
            c = ps.colorOverLifetime.color;
            break;
        case ParticleColor::Mode::Gradient:
            c = ps.colorOverLifetime.gradient.Evaluate(t);
            break;
        case ParticleColor::Mode::RandomColor:
            break;
    }
    float fade = 1;
    if (ps.fadeIn > 0 && t < ps.fadeIn) fade = t / ps.fadeIn;
    // With fadeOut 0.3, t = 0.85 gives 0.5. Where the fades overlap the weaker value wins.
    if (ps.fadeOut > 0 && t > 1 - ps.fadeOut) fade = std::min(fade, (1 - t) / ps.fadeOut);
    return {c.r * ps.brightness, c.g * ps.brightness, c.b * ps.brightness, c.a * fade};
}

// Linear over life: size 0.2 with endSize 3 is 0.4 at half life.
float ParticleSizeNow(const ParticleSystem& ps, const Particle& p) {
    const float t = Clamp01(p.age / p.lifetime);
    return p.size * (1 + (ps.endSize - 1) * t);
}

}  // namespace rw
