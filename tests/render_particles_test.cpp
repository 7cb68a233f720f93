// Particle systems on the CPU: bursts, emission, stopping, time and speed, colour over lifetime,
// and a generator of their own.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"
#include "platform/render/ParticleSim.h"
#include "platform/store/MemoryStore.h"

namespace rw {
namespace {

class RenderParticles : public ::testing::Test {
protected:
    // Each call adds a new object to the same scene, with a system that is not yet playing.
    // Emission and speed are zero and every life lasts one second, so a test switches on only what
    // it measures.
    ParticleSystem& Make(Vec3 at = {}) {
        GameObject& o = engine.scene().CreateObject("particles");
        o.transform().SetPosition(at);
        ParticleSystem& ps = o.AddComponent<ParticleSystem>();
        ps.emissionRate = 0;
        ps.lifetimeMin = ps.lifetimeMax = 1;
        ps.speedMin = ps.speedMax = 0;
        return ps;
    }
    // Steps of `dt` for `seconds` of game time.
    static void Run(ParticleSystem& ps, float seconds, float dt = 0.02f) {
        // The margin absorbs rounding in the summed t; without it, a sum landing just under the
        // end would add a whole extra step.
        for (float t = 0; t < seconds - 1e-4f; t += dt) StepParticleSystem(ps, dt);
    }

    // Declared before the engine, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    MemoryStore store;
    Engine engine{store};
};

TEST_F(RenderParticles, EveryPlayLetsOutOneBurst) {
    ParticleSystem& ps = Make();
    ps.burstCount = 20;
    ps.Play();
    StepParticleSystem(ps, 0.02f);
    EXPECT_EQ(ps.particles.size(), 20u);
    StepParticleSystem(ps, 0.02f);
    EXPECT_EQ(ps.particles.size(), 20u);
    // The first 20 are only 0.04 s into their one-second life, so a second burst brings the count
    // to 40.
    ps.Play();
    StepParticleSystem(ps, 0.02f);
    EXPECT_EQ(ps.particles.size(), 40u);
}

TEST_F(RenderParticles, EmissionRateIsParticlesPerSecondWhilePlaying) {
    ParticleSystem& ps = Make();
    ps.emissionRate = 30;
    // Outlives the run, so the count equals the number emitted.
    ps.lifetimeMin = ps.lifetimeMax = 10;
    Run(ps, 1);
    EXPECT_TRUE(ps.particles.empty()) << "emitted before Play";
    ps.Play();
    // At 30 per second each step of 1/60 s is worth half a particle, so the fraction has to carry
    // over between steps for about 30 to appear.
    Run(ps, 1, 1.0f / 60);
    EXPECT_NEAR(static_cast<double>(ps.particles.size()), 30, 1);
}

TEST_F(RenderParticles, StopEndsEmissionAndTheLastParticlesLiveOut) {
    ParticleSystem& ps = Make();
    ps.emissionRate = 100;
    ps.Play();
    Run(ps, 0.5f);
    const size_t alive = ps.particles.size();
    EXPECT_NEAR(static_cast<double>(alive), 50, 2);
    ps.Stop();
    // The oldest particle is now about 0.8 s old, still within its one-second life, so the count
    // must not move. The next 0.8 s takes even the youngest past 1 s.
    Run(ps, 0.3f);
    EXPECT_EQ(ps.particles.size(), alive);
    Run(ps, 0.8f);
    EXPECT_TRUE(ps.particles.empty());
}

TEST_F(RenderParticles, ASystemThatDoesNotLoopEmitsForItsDuration) {
    ParticleSystem& ps = Make();
    ps.emissionRate = 100;
    ps.lifetimeMin = ps.lifetimeMax = 10;
    ps.looping = false;
    ps.duration = 0.5f;
    ps.Play();
    // Runs for twice the duration: 50 particles means emission ended at 0.5 s, while 100 would
    // mean it went on.
    Run(ps, 1);
    EXPECT_NEAR(static_cast<double>(ps.particles.size()), 50, 2);
}

TEST_F(RenderParticles, SimulationSpeedScalesTheSystemsTime) {
    for (float speed : {0.5f, 1.0f, 2.0f}) {
        ParticleSystem& ps = Make();
        ps.burstCount = 5;
        ps.simulationSpeed = speed;
        ps.Play();
        // A step of zero length lets the burst out without ageing it, so the age below comes from
        // Run alone. At speed 2 it reaches 0.8, still short of the lifetime of 1.
        StepParticleSystem(ps, 0);
        Run(ps, 0.4f);
        ASSERT_EQ(ps.particles.size(), 5u);
        EXPECT_NEAR(ps.particles[0].age, 0.4f * speed, 1e-4f) << "speed " << speed;
    }
}

// The engine and the renderer may both step the scene in one frame: time is simulated once.
TEST_F(RenderParticles, SteppingTheSceneTwiceAtOneTimeSimulatesItOnce) {
    ParticleSystem& ps = Make();
    ps.burstCount = 1;
    ps.Play();
    // StepParticles takes a point in time, not a step. This first call sets the starting point;
    // the repeated 10.25 must then add nothing, or the age would be 0.5.
    StepParticles(engine.scene(), 10.0);
    StepParticles(engine.scene(), 10.25);
    StepParticles(engine.scene(), 10.25);
    ASSERT_EQ(ps.particles.size(), 1u);
    EXPECT_NEAR(ps.particles[0].age, 0.25f, 1e-5f);
}

TEST_F(RenderParticles, WorldParticlesStayWhereTheyWereBornAndLocalOnesRideAlong) {
    for (bool local : {false, true}) {
        ParticleSystem& ps = Make({5, 0, 0});
        ps.burstCount = 1;
        ps.localSpace = local;
        ps.Play();
        StepParticleSystem(ps, 0.02f);
        // Moved only after the birth. With zero speed, a world particle keeps its birthplace (5,
        // 0, 0), while a local one stores its offset from the system, which stays zero.
        ps.transform().SetPosition({9, 0, 0});
        StepParticleSystem(ps, 0.02f);
        const Vec3 p = ps.particles.at(0).position;
        EXPECT_EQ(p, local ? Vec3{} : Vec3(5, 0, 0)) << (local ? "local" : "world");
    }
}

// Red to blue: a colour taken from the gradient has no green and its red and blue sum to one.
bool OnRedToBlue(Color c) {
    return c.g == 0 && std::abs(c.r + c.b - 1) < 1e-4f;
}

TEST_F(RenderParticles, ColourOverLifetimeModes) {
    const Gradient redToBlue{{{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}}};
    for (auto mode : {ParticleColor::Mode::Color, ParticleColor::Mode::Gradient,
                      ParticleColor::Mode::RandomColor}) {
        ParticleSystem& ps = Make();
        ps.burstCount = 40;
        ps.fadeOut = 0;
        // The plain colour has full green, which the gradient never has, so the modes cannot be
        // mistaken for each other.
        ps.colorOverLifetime = {mode, {0, 1, 1, 1}, redToBlue};
        ps.Play();
        StepParticleSystem(ps, 0);
        // The burst came out at age 0, so this puts every particle at exactly a quarter of its
        // one-second life.
        StepParticleSystem(ps, 0.25f);
        std::set<std::tuple<float, float, float>> seen;
        for (const Particle& p : ps.particles) {
            const Color c = ParticleColorNow(ps, p);
            seen.insert({c.r, c.g, c.b});
            switch (mode) {
                case ParticleColor::Mode::Color:
                    EXPECT_EQ(c, (Color{0, 1, 1, 1}));
                    break;
                case ParticleColor::Mode::Gradient:
                    EXPECT_NEAR(c.r, 0.75f, 1e-4f);  // a quarter of the way through its life
                    EXPECT_NEAR(c.b, 0.25f, 1e-4f);
                    break;
                case ParticleColor::Mode::RandomColor:
                    EXPECT_TRUE(OnRedToBlue(c));
                    break;
            }
        }
        if (mode == ParticleColor::Mode::RandomColor) {
            // Leaves room for some of the 40 random picks to coincide, yet fails if they share one
            // colour.
            EXPECT_GT(seen.size(), 30u);
        }
    }
}

TEST_F(RenderParticles, ParticlesLeaveTheGamesRandomSequenceAlone) {
    MemoryStore otherStore;
    // Built with the same default seed as the fixture's engine, but without particles. Both
    // generators are drawn from in lockstep, so one extra draw by the particles would shift the
    // sequence and break the equality.
    Engine quiet(otherStore);
    ParticleSystem& ps = Make();
    ps.emissionRate = 200;
    ps.spread = 1;
    ps.speedMin = 1;
    ps.speedMax = 5;
    ps.Play();
    for (int k = 0; k < 10; ++k) {
        StepParticles(engine.scene(), 0.1 * k);
        EXPECT_EQ(engine.random().NextU32(), quiet.random().NextU32());
    }
    // Guards against passing idly: the sequences would also match if nothing had been emitted.
    EXPECT_FALSE(ps.particles.empty());
}

}  // namespace
}  // namespace rw
