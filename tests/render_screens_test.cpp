// Golden images of every screen of the game as a player reaches it: the real game scene with a
// fixed seed and a fresh store, the buttons tapped where a finger would tap them, the scene drawn
// and the interface over it as the window does. Plus one screen in a landscape window, where the
// interface keeps its portrait shape in the middle. Without a GL context the tests are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "content/Meshes.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"
#include "tests/support/GlTest.h"
#include "track/TrackManager2.h"
#include "ui/CoreButtonHandler.h"

namespace rw {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;
constexpr double kFrame = 1.0 / 60;
// A seed whose track ends an unsteered run about ten seconds in.
constexpr std::uint64_t kSeed = 6;

const MeshLibrary& GameMeshes() {
    static const MeshLibrary library = [] {
        MeshLibrary l;
        BuildMeshes(l);
        return l;
    }();
    return library;
}

class ScreensGolden : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }
    void SetUp() override { Open(kWidth, kHeight); }
    void TearDown() override {
        // The scene goes before the store it was reading.
        engine.reset();
        store.reset();
        if (ui) ui->Shutdown();
        ui.reset();
        if (renderer) renderer->Shutdown();
        renderer.reset();
        context.reset();
    }

    void Open(int w, int h) {
        TearDown();
        std::string why;
        context = gl_test::GlContext::Open(GlFlavor::Desktop, w, h, why);
        if (!context) GTEST_SKIP() << why;
        renderer = std::make_unique<GlRenderer>(GameMeshes());
        ASSERT_TRUE(renderer->Init(GlFlavor::Desktop, why)) << why;
        renderer->Resize(w, h);
        ui = std::make_unique<UiRenderer>();
        ASSERT_TRUE(ui->Init(GlFlavor::Desktop, why)) << why;
        width = w;
        height = h;
    }

    // The game as the window runs it, in a window of the opened size.
    void Start(int sceneNumber, std::initializer_list<std::pair<const char*, int>> stored = {}) {
        store = std::make_unique<MemoryStore>();
        for (const auto& [key, value] : stored) store->SetInt(key, value);
        engine = std::make_unique<Engine>(*store, kSeed);
        engine->interpolation().SetEnabled(true);
        engine->input().SetDisplaySize(width, height);
        engine->ui().SetScreenSize(width, height);
        RegisterScenes(*engine);
        ASSERT_TRUE(engine->LoadSceneNow(sceneNumber));
    }
    void ReturningPlayer() { Start(kGameScene, {{"IsGameNew", 1}}); }

    Scene& scene() { return engine->scene(); }
    bool Shown(const char* name) { return scene().Find(name) != nullptr; }
    Top& top() { return *scene().FindObjectOfType<Top>(true); }

    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine->Frame(kFrame);
    }
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

    // A finger on the middle of a shown button for a few frames, then off it.
    void Tap(const char* name) {
        GameObject* button = scene().Find(name);
        ASSERT_NE(button, nullptr) << name << " is not shown";
        Rect r;
        ASSERT_TRUE(engine->ui().ScreenRect(*button, r)) << name << " is not laid out";
        engine->input().QueuePointer(1, PointerPhase::Down, r.center());
        Frames(4);
        engine->input().QueuePointer(1, PointerPhase::Up, r.center());
        Frames(1);
    }

    // One more frame, drawn the way the window draws it, and what it showed.
    PixelImage Shoot() {
        struct Drawing : FrameStages {
            ScreensGolden& t;
            PixelImage shot;
            explicit Drawing(ScreensGolden& test) : t(test) {}
            void Render(float) override {
                t.renderer->Prepare(*t.engine);
                t.renderer->Render();
            }
            void RenderInterface() override {
                t.engine->ui().SetScreenSize(t.width, t.height);
                t.ui->Draw(t.engine->ui().BuildDrawList(t.scene()));
                shot = t.renderer->ReadPixels();
            }
        } drawing{*this};
        engine->Frame(kFrame, &drawing);
        PixelImage shot = std::move(drawing.shot);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return shot;
    }
    void ExpectScreen(const std::string& name) {
        gl_test::ExpectMatchesGolden(Shoot(), "screen_" + name, {1.5, 0.005});
    }

    std::unique_ptr<gl_test::GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<UiRenderer> ui;
    int width = 0, height = 0;
    std::unique_ptr<MemoryStore> store;
    std::unique_ptr<Engine> engine;
};

TEST_F(ScreensGolden, IntroWelcome) {
    Start(kGameScene);
    Seconds(1);
    ASSERT_TRUE(Shown("IntroPage0"));
    ExpectScreen("intro_welcome");
}

TEST_F(ScreensGolden, IntroSteeringChoice) {
    Start(kGameScene);
    Seconds(1);
    Tap("NextButton");
    Seconds(0.5);
    ASSERT_TRUE(Shown("IntroPage1"));
    ASSERT_FALSE(Shown("IntroPage0"));
    ExpectScreen("intro_steering");
}

TEST_F(ScreensGolden, MainMenu) {
    ReturningPlayer();
    Seconds(1);
    ASSERT_TRUE(Shown("MainMenu"));
    ASSERT_FALSE(Shown("Intro"));
    ExpectScreen("menu");
}

TEST_F(ScreensGolden, Settings) {
    ReturningPlayer();
    Seconds(1);
    Tap("SettingsButton");
    Seconds(0.5);
    ASSERT_TRUE(Shown("Settings"));
    ExpectScreen("settings");
}

TEST_F(ScreensGolden, ResetDataDialog) {
    ReturningPlayer();
    Seconds(1);
    Tap("SettingsButton");
    Seconds(0.5);
    Tap("ResetDataButton");
    Seconds(0.5);
    ASSERT_TRUE(Shown("ResetDataWarning"));
    ExpectScreen("reset_dialog");
}

TEST_F(ScreensGolden, Shop) {
    ReturningPlayer();
    Seconds(1);
    Tap("ShopButton");
    Seconds(0.5);
    ASSERT_TRUE(Shown("Shop"));
    ASSERT_TRUE(Shown("ActiveText")) << "the first ball is the one in use";
    ExpectScreen("shop");
}

TEST_F(ScreensGolden, ShopBallNotOwned) {
    ReturningPlayer();
    Seconds(1);
    Tap("ShopButton");
    Seconds(0.5);
    Tap("RightButton");
    Seconds(0.5);
    ASSERT_TRUE(Shown("BuyImage"));
    ASSERT_TRUE(Shown("BuyText"));
    ExpectScreen("shop_not_owned");
}

TEST_F(ScreensGolden, InRunDisplay) {
    ReturningPlayer();
    Seconds(1);
    Tap("StartButton");
    Seconds(5);
    ASSERT_FALSE(top().isDead);
    ASSERT_TRUE(Shown("ScoreAndJump"));
    ExpectScreen("run");
}

// A first run: the prompt stands under the score as the first thing to act on comes into view.
TEST_F(ScreensGolden, FirstRunHint) {
    ReturningPlayer();
    Seconds(1);
    Tap("StartButton");
    int frames = 0;
    while (!Shown("FirstRunHint") && !top().isDead && frames < 60 * 30) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(Shown("FirstRunHint")) << "nothing prompted in 30 s of this seed";
    Seconds(0.3);
    ExpectScreen("first_run_hint");
}

TEST_F(ScreensGolden, Pause) {
    ReturningPlayer();
    Seconds(1);
    Tap("StartButton");
    Seconds(5);
    Tap("PauseButton");
    Seconds(0.5);
    const auto* handler = scene().FindObjectOfType<CoreButtonHandler>();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->isGamePaused);
    ASSERT_TRUE(Shown("Settings"));
    ExpectScreen("pause");
}

TEST_F(ScreensGolden, DeathScreen) {
    ReturningPlayer();
    Seconds(1);
    Tap("StartButton");
    int frames = 0;
    while (!top().isDead && frames < 60 * 30) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(top().isDead) << "no steering, and still rolling after 30 s of this seed";
    Seconds(1.1);
    ASSERT_TRUE(Shown("HighScore"));
    ExpectScreen("death");
}

// Below the best the run started with: the plain death screen, no banner.
TEST_F(ScreensGolden, DeathScreenBelowTheBest) {
    Start(kGameScene, {{"IsGameNew", 1}, {"highScorePS", 99999}});
    Seconds(1);
    Tap("StartButton");
    int frames = 0;
    while (!top().isDead && frames < 60 * 30) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(top().isDead);
    Seconds(1.1);
    ASSERT_TRUE(Shown("HighScore"));
    ASSERT_FALSE(Shown("NewBestBanner"));
    ExpectScreen("death_below_best");
}

TEST_F(ScreensGolden, MainMenuWithABest) {
    Start(kGameScene, {{"IsGameNew", 1}, {"highScorePS", 4870}});
    Seconds(1);
    ASSERT_TRUE(Shown("BestPill"));
    ExpectScreen("menu_best");
}

// Both power-ups on, their rings drained by a quarter and by nothing, and the gate of a best
// three seconds ahead on the track.
TEST_F(ScreensGolden, PowerUpIconsAndTheBestGate) {
    Start(kGameScene, {{"IsGameNew", 1}, {"highScorePS", 500}});
    Seconds(1);
    Tap("StartButton");
    Seconds(4);
    auto* gen = scene().FindObjectOfType<TrackManager2>(true);
    ASSERT_NE(gen, nullptr);
    ASSERT_EQ(gen->powerUps.size(), 2u);
    scene().Instantiate(*gen->powerUps[0], top().transform().position());
    Seconds(1);
    scene().Instantiate(*gen->powerUps[1], top().transform().position());
    Frames(2);
    ASSERT_FALSE(top().isDead);
    ASSERT_TRUE(top().isSlowdownOn);
    ASSERT_TRUE(top().isMagnetOn);
    ASSERT_TRUE(Shown("SlowDownIcon"));
    ASSERT_TRUE(Shown("MagnetIcon"));
    ExpectScreen("run_power_ups");
}

TEST_F(ScreensGolden, Splash) {
    Start(kSplashScene);
    Seconds(0.5);
    ASSERT_TRUE(Shown("Splash"));
    ExpectScreen("splash");
}

// A window wider than tall: the portrait interface is scaled to the height and centred, with
// every element inside the window.
TEST_F(ScreensGolden, LandscapeWindowCentresTheInterface) {
    Open(kHeight, kWidth);
    if (!renderer) return;
    ReturningPlayer();
    Seconds(1);
    ASSERT_TRUE(Shown("MainMenu"));
    const float scale = engine->ui().scale();
    EXPECT_FLOAT_EQ(scale, static_cast<float>(kWidth) / kReferenceHeight);
    const float left = (kHeight - kReferenceWidth * scale) / 2;
    const Vec2 origin = engine->ui().ReferenceToScreen({0, 0});
    EXPECT_NEAR(origin.x, left, 0.5f);
    EXPECT_NEAR(origin.y, 0, 0.5f);
    Rect play;
    ASSERT_TRUE(engine->ui().ScreenRect(*scene().Find("StartButton"), play));
    EXPECT_NEAR(play.center().x, kHeight / 2.0f, 0.5f);
    for (const LaidOutElement& e : engine->ui().Layout(scene())) {
        SCOPED_TRACE(e.object->name());
        EXPECT_GE(e.screen.x, left - 0.5f);
        EXPECT_LE(e.screen.x + e.screen.w, kHeight - left + 0.5f);
        EXPECT_GE(e.screen.y, -0.5f);
        EXPECT_LE(e.screen.y + e.screen.h, kWidth + 0.5f);
    }
    ExpectScreen("menu_landscape");
}

}  // namespace
}  // namespace rw
