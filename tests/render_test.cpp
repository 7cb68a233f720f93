// The renderer on a real GL (Mesa under SDL's offscreen driver, no display needed): golden images
// of the game scene, the left-handed view, the winding of front faces, instancing, and bad names.
// Without a GL context the GL tests are skipped with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "content/Meshes.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSim.h"
#include "platform/render/gl/Gl.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/UiRenderer.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/DrawList.h"
#include "run/Top.h"
#include "tests/support/GlCalls.h"
#include "tests/support/GlTest.h"
#include "track/Towards.h"

namespace rw {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;
constexpr double kFrame = 1.0 / 60;

const MeshLibrary& GameMeshes() {
    static const MeshLibrary library = [] {
        MeshLibrary l;
        BuildMeshes(l);
        return l;
    }();
    return library;
}

// A context and a renderer at the golden size, made and torn down per test.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(GlFlavor::Desktop, GameMeshes()); }
    void TearDown() override {
        if (renderer) renderer->Shutdown();
        renderer.reset();
        context.reset();
    }
    void Open(GlFlavor flavor, const MeshLibrary& meshes) {
        TearDown();
        std::string why;
        context = gl_test::GlContext::Open(flavor, kWidth, kHeight, why);
        if (!context) GTEST_SKIP() << why;
        renderer = std::make_unique<GlRenderer>(meshes);
        ASSERT_TRUE(renderer->Init(flavor, why)) << why;
        renderer->Resize(kWidth, kHeight);
    }
    PixelImage Draw(Engine& engine) {
        renderer->Draw(engine);
        return renderer->ReadPixels();
    }

    std::unique_ptr<gl_test::GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
};

// ---- Golden images ----------------------------------------------------------------------------

void ExpectMatchesGolden(const PixelImage& actual, const std::string& name) {
    gl_test::ExpectMatchesGolden(actual, name, {1.5, 0.005});
}

// The game scene with a fixed seed. The ball's trigger volume is off, so nothing on the track
// ends a run before the test says so.
class GameRun {
public:
    GameRun() : engine_(store_, 7) {
        BuildMaterials(engine_.materials());
        RegisterScenes(engine_);
        engine_.LoadSceneNow(kGameScene);
        Scene& s = engine_.scene();
        top_ = s.FindObjectOfType<Top>(true);
        if (auto* volume = top_->gameObject().GetComponent<SphereCollider>())
            volume->enabled = false;
    }

    void Frames(int n) {
        for (int k = 0; k < n; ++k) {
            engine_.Frame(kFrame);
        }
    }
    // Runs on until a coin lies a little way ahead of the ball, in sight of the camera.
    bool FramesUntilCoinAhead(int most) {
        for (int k = 0; k < most; ++k) {
            const Transform& ball = top_->transform();
            const Vec3 ahead = top_->middle->transform().forward();
            for (GameObject* coin : engine_.scene().FindGameObjectsWithTag("Coin")) {
                const Vec3 d = coin->transform().position() - ball.position();
                const float along = Dot(d, ahead);
                if (along > 5 && along < 9 && Length(d - ahead * along) < 3) return true;
            }
            Frames(1);
        }
        return false;
    }
    bool OnTurn() const {
        const auto kind = (*top_->towards)[static_cast<size_t>(top_->trackNo)];
        return kind == Towards::TurnLeft || kind == Towards::TurnRight;
    }

    Engine& engine() { return engine_; }
    Top& top() { return *top_; }

private:
    MemoryStore store_;
    Engine engine_;
    Top* top_ = nullptr;
};

using RenderGolden = RenderFixture;

TEST_F(RenderGolden, MenuBeforeARun) {
    GameRun run;
    run.top().InMenuScene();
    run.Frames(30);
    ExpectMatchesGolden(Draw(run.engine()), "menu");
}

TEST_F(RenderGolden, RunUnderWay) {
    GameRun run;
    run.top().StartGame();
    run.Frames(240);  // past the start-up, with the warp streaks going
    ASSERT_TRUE(run.FramesUntilCoinAhead(60 * 20));
    ExpectMatchesGolden(Draw(run.engine()), "run");
}

TEST_F(RenderGolden, BallOnATurn) {
    GameRun run;
    run.top().StartGame();
    int frames = 0;
    while (!run.OnTurn() && frames < 60 * 60) {
        run.Frames(1);
        ++frames;
    }
    ASSERT_TRUE(run.OnTurn()) << "no turn in the first minute of this seed";
    run.Frames(20);  // into the curve
    ExpectMatchesGolden(Draw(run.engine()), "turn");
}

TEST_F(RenderGolden, DeathExplosion) {
    GameRun run;
    run.top().StartGame();
    run.Frames(240);
    run.top().Dead();
    run.Frames(8);
    const PixelImage image = Draw(run.engine());
    EXPECT_GT(renderer->stats().particles, 50);
    ExpectMatchesGolden(image, "death");
}

// The web's GL: the same shaders behind the other version line give the same picture, on every
// tier (the packed float format renders there too).
TEST_F(RenderGolden, GlesDrawsLikeDesktopGl) {
    Open(GlFlavor::Es, GameMeshes());
    if (!renderer) return;
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_EQ(version.rfind("OpenGL ES", 0), 0u) << "not an ES context: " << version;
    GameRun run;
    run.top().StartGame();
    run.Frames(240);
    ASSERT_TRUE(run.FramesUntilCoinAhead(60 * 20));
    ExpectMatchesGolden(Draw(run.engine()), "run");
    for (QualityTier tier : {QualityTier::Medium, QualityTier::Low}) {
        renderer->SetQuality(tier);
        ExpectMatchesGolden(Draw(run.engine()), std::string("run_") + QualityTierName(tier));
        EXPECT_TRUE(renderer->hdr());
    }
}

// The lower tiers, each from its own golden image; going back to high gives high's look again.
TEST_F(RenderGolden, EachTierHasItsLook) {
    struct Case {
        QualityTier tier;
        const char* suffix;
    };
    const Case cases[] = {
        {QualityTier::Medium, "_medium"}, {QualityTier::Low, "_low"}, {QualityTier::High, ""}};
    GameRun menu, run;
    menu.top().InMenuScene();
    menu.Frames(30);
    run.top().StartGame();
    run.Frames(240);
    ASSERT_TRUE(run.FramesUntilCoinAhead(60 * 20));
    std::int64_t bytesAbove = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QualityTierName(c.tier));
        renderer->SetQuality(c.tier);
        if (c.tier != QualityTier::High) {
            EXPECT_GT(renderer->targetBytes(), 0);
            if (bytesAbove) {
                EXPECT_LT(renderer->targetBytes(), bytesAbove);
            }
            bytesAbove = renderer->targetBytes();
        } else {
            EXPECT_GT(renderer->targetBytes(), 6 * bytesAbove) << "multisampled half floats";
        }
        ExpectMatchesGolden(Draw(menu.engine()), std::string("menu") + c.suffix);
        ExpectMatchesGolden(Draw(run.engine()), std::string("run") + c.suffix);
        EXPECT_EQ(renderer->width(), kWidth);
        EXPECT_TRUE(renderer->hdr());
    }
    renderer->SetQuality(QualityTier::Low);
    EXPECT_EQ(renderer->sceneWidth(), kWidth / 2) << "half of 270";
    EXPECT_EQ(renderer->sceneHeight(), kHeight / 2);
    EXPECT_EQ(renderer->samples(), 0);
}

// A steady frame of a run, on every tier: no questions to the GL, no read-back, no vertex state
// set, and the depth (and multisampled) contents dropped rather than kept.
TEST_F(RenderGolden, SteadyFramesNeverStall) {
    GameRun run;
    run.top().StartGame();
    run.Frames(240);
    for (QualityTier tier : {QualityTier::High, QualityTier::Medium, QualityTier::Low}) {
        SCOPED_TRACE(QualityTierName(tier));
        renderer->SetQuality(tier);
        for (int k = 0; k < 30; ++k) {  // the meshes in sight go to the GPU
            renderer->Draw(run.engine());
            run.Frames(1);
        }
        gl_test::GlCallCounts counts;
        {
            gl_test::GlCallCounter counter;
            renderer->Draw(run.engine());
            counts = counter.counts();
        }
        EXPECT_EQ(renderer->stats().meshUploads, 0);
        EXPECT_EQ(counts.queries, 0);
        EXPECT_EQ(counts.readBacks, 0);
        EXPECT_EQ(counts.attributePointers, 0);
        EXPECT_EQ(counts.draws, renderer->stats().drawCalls);
        EXPECT_GE(counts.invalidations, 2) << "the depth, and the bloom levels drawn afresh";
        EXPECT_EQ(counts.invalidations, renderer->stats().invalidations);
    }
}

// ---- The view ---------------------------------------------------------------------------------

// A plain scene: a camera, and a glowing box or quad to look at.
class PlainScene {
public:
    PlainScene() : engine_(store_) {
        Material& lamp = engine_.materials().Get("Lamp");
        lamp.SetColor("_BaseColor", {1, 1, 1, 1});
        lamp.SetColor("_EmissionColor", {1, 1, 1, 1});
        camera_ = &engine_.scene().CreateObject("Camera");
        auto& c = camera_->AddComponent<Camera>();
        c.clearColor = {0, 0, 0, 1};
    }
    GameObject& Add(const char* mesh, Vec3 at, const char* material = "Lamp") {
        GameObject& o = engine_.scene().CreateObject(mesh);
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = mesh;
        r.material = material;
        return o;
    }
    Engine& engine() { return engine_; }
    Transform& camera() { return camera_->transform(); }

private:
    MemoryStore store_;
    Engine engine_;
    GameObject* camera_ = nullptr;
};

const MeshLibrary& PlainMeshes() {
    static const MeshLibrary library = [] {
        MeshLibrary l;
        Mesh& quad = l.Add("quad");  // facing -z, glowing
        const Color c{1, 1, 1, 2};
        quad.AddQuad(
            quad.AddVertex({-1, -1, 0}, {0, 0, -1}, c), quad.AddVertex({1, -1, 0}, {0, 0, -1}, c),
            quad.AddVertex({1, 1, 0}, {0, 0, -1}, c), quad.AddVertex({-1, 1, 0}, {0, 0, -1}, c));
        quad.ComputeBounds();
        return l;
    }();
    return library;
}

// Brightness summed over a column range of the image.
double Brightness(const PixelImage& image, int x0, int x1) {
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum += image.rgba[static_cast<size_t>((y * image.width + x) * 4 + c)];
    return sum;
}

using RenderView = RenderFixture;

// The world is left-handed: whichever way the camera looks, what lies to its right is drawn on
// the right of the screen.
TEST_F(RenderView, ThingsToTheCameraRightAppearOnTheRight) {
    Open(GlFlavor::Desktop, PlainMeshes());
    if (!renderer) return;
    const Vec3 cameraAngles[] = {{0, 0, 0}, {0, 90, 0}, {0, 215, 0}, {20, 300, 0}, {-30, 45, 0}};
    for (Vec3 angles : cameraAngles) {
        for (float side : {-1.0f, 1.0f}) {
            PlainScene scene;
            scene.camera().SetPosition({4, 2, -3});
            scene.camera().SetEulerAngles(angles);
            const Transform& cam = scene.camera();
            GameObject& quad =
                scene.Add("quad", cam.position() + cam.right() * (3 * side) + cam.forward() * 10);
            quad.transform().SetRotation(cam.rotation());
            const PixelImage image = Draw(scene.engine());
            const double left = Brightness(image, 0, kWidth / 2);
            const double right = Brightness(image, kWidth / 2, kWidth);
            SCOPED_TRACE(testing::Message()
                         << "camera at " << angles.x << ", " << angles.y << ", side " << side);
            if (side > 0)
                EXPECT_GT(right, 4 * left + 1000);
            else
                EXPECT_GT(left, 4 * right + 1000);
        }
    }
}

// A shading decal darkens what is drawn behind it by its colour, and what stands in front of it
// keeps its look.
TEST_F(RenderView, ShadingDecalDarkensWhatLiesBehindIt) {
    Open(GlFlavor::Desktop, PlainMeshes());
    if (!renderer) return;
    auto draw = [this](float decalAt) {
        PlainScene scene;
        Material& shade = scene.engine().materials().Get("Shade");
        shade.SetColor("_BaseColor", {0.5f, 0.5f, 0.5f, 1});
        shade.SetColor("_EmissionColor", {0, 0, 0, 1});
        shade.SetFloat("_Unlit", 1);
        shade.SetFloat("_Fog", 0);
        shade.SetFloat("_Shade", 1);
        // Dim enough that neither the lamp nor its bloom saturates.
        Material& dim = scene.engine().materials().Get("Dim");
        dim.SetColor("_BaseColor", {0.1f, 0.1f, 0.1f, 1});
        dim.SetColor("_EmissionColor", {0.1f, 0.1f, 0.1f, 1});
        dim.SetFloat("_Unlit", 1);
        scene.Add("quad", {0, 0, 6}, "Dim");
        if (decalAt > 0) scene.Add("quad", {0, 0, decalAt}, "Shade");
        return Brightness(Draw(scene.engine()), 0, kWidth);
    };
    const double plain = draw(0);
    ASSERT_GT(plain, 1e5);
    // Half darker in light; the picture's tone curve makes that about three quarters as bright.
    EXPECT_LT(draw(5), 0.85 * plain) << "in front of the lamp, it did not darken it";
    EXPECT_GT(draw(5), 0.4 * plain) << "it darkened more than its colour says";
    EXPECT_NEAR(draw(7), plain, 0.02 * plain) << "behind the lamp, it showed through";
}

// Front faces are drawn and back faces culled: the quad shows while it faces the camera and
// vanishes when turned round.
TEST_F(RenderView, OnlyFrontFacesAreDrawn) {
    Open(GlFlavor::Desktop, PlainMeshes());
    if (!renderer) return;
    for (float yaw : {0.0f, 180.0f}) {
        PlainScene scene;
        GameObject& quad = scene.Add("quad", {0, 0, 6});
        quad.transform().SetEulerAngles({0, yaw, 0});
        const PixelImage image = Draw(scene.engine());
        const double all = Brightness(image, 0, kWidth);
        if (yaw == 0)
            EXPECT_GT(all, 1e5) << "the quad facing the camera is missing";
        else
            EXPECT_LT(all, 1e3) << "the back of the quad was drawn";
    }
}

// The renderer sends a uniform only when its value changed; every change still reaches the
// picture, whatever happened to the GL in between: two materials in one frame, another
// renderer's program used between frames, the programs made anew, a tier with other passes.
TEST_F(RenderView, EveryChangedValueReachesThePicture) {
    Open(GlFlavor::Desktop, PlainMeshes());
    if (!renderer) return;
    std::string why;
    UiRenderer ui;
    ASSERT_TRUE(ui.Init(GlFlavor::Desktop, why)) << why;
    DrawList panel;
    panel.width = kWidth;
    panel.height = kHeight;
    DrawCommand square;
    square.shape.rect = {0, 0, 8, 8};
    square.shape.color = {1, 1, 1, 1};
    panel.commands.push_back(square);

    PlainScene scene;
    scene.Add("quad", {-1.5f, 0, 8}, "Left");
    scene.Add("quad", {1.5f, 0, 8}, "Right");
    const Color red{1, 0.05f, 0.05f, 1}, green{0.05f, 1, 0.05f, 1};
    enum class Before { Nothing, Interface, NewPrograms, LowTier, HighTier };
    const struct {
        Before before;
        Color left, right;
    } steps[] = {
        {Before::Nothing, red, green},     {Before::Nothing, green, red},
        {Before::Nothing, green, red},     {Before::Interface, green, red},
        {Before::NewPrograms, green, red}, {Before::LowTier, green, red},
        {Before::LowTier, red, red},       {Before::HighTier, red, green},
        {Before::Interface, red, green},
    };
    // Which of red and green a half of the picture shows, by the sums of its channels.
    auto hue = [](const PixelImage& image, int x0, int x1) {
        double r = 0, g = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = x0; x < x1; ++x) {
                r += image.rgba[static_cast<size_t>((y * image.width + x) * 4)];
                g += image.rgba[static_cast<size_t>((y * image.width + x) * 4 + 1)];
            }
        return r > 2 * g ? "red" : g > 2 * r ? "green" : "neither";
    };
    auto name = [&](const Color& c) { return c.r > c.g ? "red" : "green"; };
    int k = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << k++);
        switch (step.before) {
            case Before::Nothing:
                break;
            case Before::Interface:
                ui.Draw(panel);
                break;
            case Before::NewPrograms:
                renderer->Shutdown();
                ASSERT_TRUE(renderer->Init(GlFlavor::Desktop, why)) << why;
                renderer->Resize(kWidth, kHeight);
                break;
            case Before::LowTier:
                renderer->SetQuality(QualityTier::Low);
                break;
            case Before::HighTier:
                renderer->SetQuality(QualityTier::High);
                break;
        }
        for (const char* side : {"Left", "Right"}) {
            const Color c = std::string(side) == "Left" ? step.left : step.right;
            Material& m = scene.engine().materials().Get(side);
            m.SetColor("_BaseColor", c);
            m.SetColor("_EmissionColor", c);
        }
        const PixelImage image = Draw(scene.engine());
        EXPECT_STREQ(hue(image, 0, kWidth / 2), name(step.left));
        EXPECT_STREQ(hue(image, kWidth / 2, kWidth), name(step.right));
    }
    ui.Shutdown();
}

// A steady frame of a run sends fewer uniforms than one drawn by programs made afresh (all of
// whose values are new: what is left is what moved and what differs between materials and bloom
// levels), and sets each program at most once.
TEST_F(RenderGolden, ASteadyFrameSendsOnlyWhatChanged) {
    GameRun run;
    run.top().StartGame();
    run.Frames(240);
    for (QualityTier tier : {QualityTier::High, QualityTier::Low}) {
        SCOPED_TRACE(QualityTierName(tier));
        renderer->SetQuality(tier);
        std::string why;
        renderer->Shutdown();
        ASSERT_TRUE(renderer->Init(GlFlavor::Desktop, why)) << why;
        renderer->Resize(kWidth, kHeight);
        gl_test::GlCallCounts fresh, steady;
        {
            gl_test::GlCallCounter counter;
            renderer->Draw(run.engine());
            fresh = counter.counts();
        }
        run.Frames(1);
        renderer->Draw(run.engine());
        run.Frames(1);
        {
            gl_test::GlCallCounter counter;
            renderer->Draw(run.engine());
            steady = counter.counts();
        }
        EXPECT_LT(steady.uniforms, fresh.uniforms);
        EXPECT_LE(steady.programs, 7) << "mesh, particles, bright, down, up, tone map, stretch";
    }
}

// ---- Batching and faults ----------------------------------------------------------------------

using RenderBatching = RenderFixture;

TEST_F(RenderBatching, AHundredCoinsTakeOneDraw) {
    PlainScene scene;
    BuildMaterials(scene.engine().materials());
    for (int k = 0; k < 100; ++k)
        scene.Add(meshes::kCoin,
                  {static_cast<float>(k % 10) - 4.5f, static_cast<float>(k / 10) - 4.5f, 14},
                  materials::kGold);
    scene.Add(meshes::kMine, {0, 0, 10}, materials::kMine);
    Draw(scene.engine());
    const FrameStats& s = renderer->stats();
    EXPECT_EQ(s.instances, 101);
    EXPECT_EQ(s.batches, 2);
    EXPECT_LT(s.drawCalls, 60);
    const Mesh& coin = *GameMeshes().Find(meshes::kCoin);
    const Mesh& mine = *GameMeshes().Find(meshes::kMine);
    EXPECT_GE(s.triangles, 100 * coin.triangleCount() + mine.triangleCount());
}

// The lower tiers draw the lighter coins and power-ups, and going back to high draws the full
// ones again; meshes without a lighter version are the same everywhere.
TEST_F(RenderBatching, LowerTiersDrawLighterVersions) {
    PlainScene scene;
    BuildMaterials(scene.engine().materials());
    const char* lighter[] = {meshes::kCoin, meshes::kSlowDown, meshes::kMagnet};
    for (int k = 0; k < 3; ++k) scene.Add(lighter[k], {2.0f * static_cast<float>(k - 1), 0, 10});
    scene.Add(meshes::kMine, {0, 2, 10});
    std::int64_t full = 0, light = 0;
    for (const char* name : lighter) {
        full += GameMeshes().Find(name)->triangleCount();
        light += GameMeshes().FindLighter(name)->triangleCount();
    }
    const std::int64_t mine = GameMeshes().Find(meshes::kMine)->triangleCount();
    EXPECT_LT(2 * light, full) << "the lighter versions save less than half";
    for (QualityTier tier :
         {QualityTier::High, QualityTier::Medium, QualityTier::Low, QualityTier::High}) {
        SCOPED_TRACE(QualityTierName(tier));
        renderer->SetQuality(tier);
        Draw(scene.engine());
        const std::int64_t meshTriangles =
            renderer->stats().triangles - (renderer->stats().drawCalls - renderer->stats().batches);
        EXPECT_EQ(meshTriangles, (tier == QualityTier::High ? full : light) + mine);
    }
}

TEST_F(RenderBatching, ThingsBehindTheCameraAreCulled) {
    PlainScene scene;
    BuildMaterials(scene.engine().materials());
    scene.Add(meshes::kCoin, {0, 0, 10}, materials::kGold);
    scene.Add(meshes::kCoin, {0, 0, -10}, materials::kGold);
    scene.Add(meshes::kCoin, {60, 0, 10}, materials::kGold);
    Draw(scene.engine());
    EXPECT_EQ(renderer->stats().instances, 1);
    EXPECT_EQ(renderer->stats().culled, 2);
}

TEST_F(RenderBatching, AFullRunStaysUnderSixtyDraws) {
    GameRun run;
    run.top().StartGame();
    run.Frames(300);
    Draw(run.engine());
    const FrameStats& s = renderer->stats();
    EXPECT_LT(s.drawCalls, 60);
    EXPECT_GT(s.instances, 30);
    EXPECT_GT(s.culled, s.instances) << "most of the generated track lies out of sight";
}

using RenderFaults = RenderFixture;

// A renderer that names a mesh or a material nobody made is reported once and left out; the rest
// of the scene is drawn as usual.
TEST_F(RenderFaults, UnknownNamesAreReportedOnceAndSkipped) {
    PlainScene scene;
    BuildMaterials(scene.engine().materials());
    scene.Add(meshes::kCoin, {0, 0, 10}, materials::kGold);
    scene.Add("no such mesh", {1, 0, 10}, materials::kGold);
    scene.Add(meshes::kCoin, {-1, 0, 10}, "no such material");
    scene.Add(meshes::kCoin, {-1, 1, 10}, "");
    log::Capture capture(log::Level::Error);
    for (int k = 0; k < 3; ++k) Draw(scene.engine());
    EXPECT_EQ(renderer->stats().instances, 1);
    int errors = 0;
    for (const auto& line : capture.lines()) errors += line.level == log::Level::Error;
    EXPECT_EQ(errors, 3) << "one line for each bad name, not one a frame";
    EXPECT_TRUE(capture.Contains(log::Level::Error, "no such mesh"));
    EXPECT_TRUE(capture.Contains(log::Level::Error, "no such material"));
}

TEST_F(RenderFaults, ASceneWithoutACameraDrawsBlack) {
    MemoryStore store;
    Engine engine(store);
    BuildMaterials(engine.materials());
    auto& r = engine.scene().CreateObject("coin").AddComponent<MeshRenderer>();
    r.mesh = meshes::kCoin;
    r.material = materials::kGold;
    log::Capture capture(log::Level::Error);
    const PixelImage image = Draw(engine);
    EXPECT_FALSE(renderer->stats().hasCamera);
    EXPECT_EQ(Brightness(image, 0, kWidth), 0);
    EXPECT_TRUE(capture.Contains(log::Level::Error, "camera"));
}

}  // namespace
}  // namespace rw
