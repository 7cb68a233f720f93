/*
 * Checks the neon material's colours and the warp particles' mode against the stored NeonRainbow
 * value. Each test prepares the store, calls Load to bring up the game scene, then steps the
 * engine at 60 frames a second and compares colours. Load comes after the store is prepared
 * because the stored value already shows its effect once the scene is loaded.
 */
#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "effects/MaterialChangeScript.h"
#include "platform/Engine.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"
#include "ui/CoreButtonHandler.h"

namespace rw {
namespace {

class NeonTest : public ::testing::Test {
protected:
    void Load() {
        RegisterScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
        top = engine.scene().FindObjectOfType<Top>(true);
        // Nothing on the track may end the run under test.
        top->invulnerable = true;
    }
    Color Neon(const char* property = "_EmissionColor") {
        return engine.materials().Get("Neon").GetColor(property);
    }
    void Seconds(double s) {
        // Adding 0.5 rounds to the nearest frame instead of cutting down: 0.52 s is 31.2, so 31
        // frames.
        for (int k = 0; k < static_cast<int>(s * 60 + 0.5); ++k) engine.Frame(1.0 / 60);
    }
    // Both properties must hold the same colour; alpha is not compared.
    void ExpectNeon(Color want, const char* when) {
        for (const char* property : {"_EmissionColor", "_BaseColor"}) {
            Color c = Neon(property);
            EXPECT_NEAR(c.r, want.r, 0.02) << when << " " << property;
            EXPECT_NEAR(c.g, want.g, 0.02) << when << " " << property;
            EXPECT_NEAR(c.b, want.b, 0.02) << when << " " << property;
        }
    }
    // Needs a loaded scene, since the particles are looked up in it.
    ParticleColor::Mode WarpMode() {
        return engine.scene()
            .Find("WarpParticles", true)
            ->GetComponent<ParticleSystem>()
            ->colorOverLifetime.mode;
    }

    // Declared before the engine, which is built on it, and so destroyed after it.
    MemoryStore store;
    Engine engine{store, 3};
    Top* top = nullptr;
};

TEST_F(NeonTest, AFreshInstallRunsTheRainbowFromTheStartOfARun) {
    Load();
    EXPECT_EQ(store.GetInt("NeonRainbow"), 1) << "a missing key is stored as on";
    EXPECT_TRUE(top->doubleCoin);
    EXPECT_EQ(WarpMode(), ParticleColor::Mode::RandomColor);
    // A rainbow that started with the scene would have left cyan by now.
    Seconds(2);
    ExpectNeon({0, 1, 1, 1}, "in the menu, before any run");

    engine.scene().FindObjectOfType<CoreButtonHandler>(true)->StartGameButton();
    EXPECT_EQ(store.GetInt("NeonRainbow"), 0) << "the reward is used once the run has begun";
    Seconds(0.5);
    ExpectNeon({0, 0.5f, 1, 1}, "half a second into the first step");
    // 30 + 31 frames make 61/60 s, just past the end of the first step; the tolerance of 0.02
    // leaves room for that extra frame.
    Seconds(0.52);
    ExpectNeon({0, 0, 1, 1}, "after a second: blue");
    Seconds(1);
    ExpectNeon({1, 0, 1, 1}, "after two seconds: magenta");
    Seconds(4.05);
    ExpectNeon({0, 1, 1, 1}, "after six seconds: cyan again");
}

TEST_F(NeonTest, WithTheModeOffEverythingStaysCyanAndCoinsCountOne) {
    store.SetInt("NeonRainbow", 0);
    Load();
    EXPECT_FALSE(top->doubleCoin);
    EXPECT_EQ(WarpMode(), ParticleColor::Mode::Color);
    engine.scene().FindObjectOfType<CoreButtonHandler>(true)->StartGameButton();
    // Three seconds in all, checked every half second: a running rainbow would already show green
    // at 0.5 on the first check.
    for (int k = 0; k < 6; ++k) {
        Seconds(0.5);
        ExpectNeon({0, 1, 1, 1}, "during the run");
    }
}

TEST_F(NeonTest, AnyValueButOneIsOffAndTheLookResetsOnEveryLoad) {
    // 3 is neither 0 nor 1, so a plain non-zero test would wrongly turn the mode on.
    store.SetInt("NeonRainbow", 3);
    Load();
    EXPECT_FALSE(engine.scene().FindObjectOfType<MaterialChangeScript>(true)->isRainbow);
    // Tints the material by hand, so that cyan after the reload can only come from the load
    // setting it again.
    engine.materials().Get("Neon").SetColor("_EmissionColor", {1, 0, 0, 1});
    engine.LoadSceneNow(kGameScene);
    ExpectNeon({0, 1, 1, 1}, "after a reload");
}

}  // namespace
}  // namespace rw
