// Mines must read as mines for every player: drawn beside coins and the track's neon, the mine's
// colour stays far from both under simulated protanopia, deuteranopia and tritanopia, with the
// neon cyan and with every hue of the rainbow mode. Without a GL context the test is skipped.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "effects/MineContrast.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/render/Mesh.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/MemoryStore.h"
#include "tests/support/GlTest.h"

namespace rw {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

const MeshLibrary& GameMeshes() {
    static const MeshLibrary library = [] {
        MeshLibrary l;
        BuildMeshes(l);
        return l;
    }();
    return library;
}

using Rgb = std::array<double, 3>;
using Matrix = std::array<Rgb, 3>;

// Machado, Oliveira and Fernandes (2009), full severity, on linear RGB.
struct Vision {
    const char* name;
    Matrix m;
};
constexpr Vision kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

double ToLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIE L*a*b* of a linear RGB colour (sRGB primaries, D65 white).
Rgb Lab(const Rgb& rgb) {
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

Rgb Seen(const Vision& v, const Rgb& rgb) {
    Rgb out{};
    for (int r = 0; r < 3; ++r) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) sum += v.m[r][c] * rgb[c];
        out[r] = std::clamp(sum, 0.0, 1.0);
    }
    return out;
}

double DeltaE(const Rgb& a, const Rgb& b) {
    const Rgb la = Lab(a), lb = Lab(b);
    return std::hypot(la[0] - lb[0], la[1] - lb[1], la[2] - lb[2]);
}

// A pixel belongs to a thing when hiding the thing changes it by this much (channels summed).
constexpr int kLitByIt = 150;

class ColourVision : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        context = gl_test::GlContext::Open(GlFlavor::Desktop, kWidth, kHeight, why);
        if (!context) GTEST_SKIP() << why;
        renderer = std::make_unique<GlRenderer>(GameMeshes());
        ASSERT_TRUE(renderer->Init(GlFlavor::Desktop, why)) << why;
        renderer->Resize(kWidth, kHeight);

        BuildMaterials(engine.materials());
        Scene& scene = engine.scene();
        GameObject& cam = scene.CreateObject("Camera");
        cam.transform().SetPosition({0, 2.6f, -6});
        cam.transform().SetEulerAngles({14, 0, 0});
        cam.AddComponent<Camera>().fieldOfView = 50;
        AddSkyLook(scene.CreateObject("Sky"));
        // The game's own tint of the mines beside the neon.
        contrast = &scene.CreateObject("NeonColours").AddComponent<MineContrast>();
        contrast->neonMaterial = materials::kNeon;
        contrast->mineMaterial = materials::kMine;
        contrast->hazard = materials::kMineRed;
        const std::string piece = meshes::Straight(scene_values::kStraightLength);
        Add(piece, materials::kTrack, {0, 0, -2});
        rail = Add(meshes::Glow(piece), materials::kNeon, {0, 0, -2});
        // A mine in the middle lane between a coin in each of the others, a few metres ahead.
        const float lane = scene_values::kLaneOffset, up = scene_values::kBallRadius;
        mine = Add(meshes::kMine, materials::kMine, {0, TrackSurfaceHeight(0) + up, 6});
        for (float side : {-1.0f, 1.0f})
            coins[side < 0 ? 0 : 1] = Add(meshes::kCoin, materials::kGold,
                                          {side * lane, TrackSurfaceHeight(lane) + up, 6});
    }
    void TearDown() override {
        if (renderer) renderer->Shutdown();
        renderer.reset();
        context.reset();
    }

    MeshRenderer* Add(const std::string& mesh, const char* material, Vec3 at) {
        GameObject& o = engine.scene().CreateObject(mesh);
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = mesh;
        r.material = material;
        return &r;
    }
    PixelImage Draw() {
        renderer->Draw(engine);
        return renderer->ReadPixels();
    }
    // The mean linear colour of where the frame changes when these are hidden: what they light
    // themselves, their glow's strong part included and its faint fringe left out.
    Rgb ColourOf(const PixelImage& frame, std::initializer_list<MeshRenderer*> parts) {
        for (MeshRenderer* p : parts) p->enabled = false;
        const PixelImage without = Draw();
        for (MeshRenderer* p : parts) p->enabled = true;
        Rgb sum{};
        int n = 0;
        for (size_t px = 0; px + 3 < frame.rgba.size(); px += 4) {
            int change = 0;
            for (int c = 0; c < 3; ++c)
                change += std::abs(frame.rgba[px + c] - without.rgba[px + c]);
            if (change < kLitByIt) continue;
            for (int c = 0; c < 3; ++c) sum[c] += ToLinear(frame.rgba[px + c] / 255.0);
            ++n;
        }
        EXPECT_GT(n, 20) << "the part shows on the frame";
        for (double& c : sum) c /= std::max(n, 1);
        return sum;
    }

    std::unique_ptr<gl_test::GlContext> context;
    std::unique_ptr<GlRenderer> renderer;
    MemoryStore store;
    Engine engine{store};
    MineContrast* contrast = nullptr;
    MeshRenderer* rail = nullptr;
    MeshRenderer* mine = nullptr;
    std::array<MeshRenderer*, 2> coins{};
};

TEST_F(ColourVision, MinesStayApartFromCoinsAndTheNeonForEveryVisionAndHue) {
    if (!renderer) return;
    // The neon cyan, then the rainbow mode's six hues.
    const Color hues[] = {{0, 1, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1},    {1, 0, 0, 1},
                          {1, 1, 0, 1}, {0, 1, 0, 1}, {0.5f, 0, 1, 1}, {1, 0.5f, 0, 1}};
    // A colour difference a player notices at a glance, well past a just-noticeable one (~2).
    constexpr double kApart = 20;
    Material& neon = engine.materials().Get(materials::kNeon);
    bool first = true;
    for (const Color& hue : hues) {
        neon.SetColor("_BaseColor", hue);
        neon.SetColor("_EmissionColor", hue);
        contrast->Apply();
        const PixelImage frame = Draw();
        if (first) gl_test::ExpectMatchesGolden(frame, "mine_coins_rail", {1.5, 0.005});
        if (hue.r == 1 && hue.g == 0 && hue.b == 0)
            gl_test::ExpectMatchesGolden(frame, "mine_coins_rail_red", {1.5, 0.005});
        first = false;
        const Rgb mineColour = ColourOf(frame, {mine});
        const Rgb coinColour = ColourOf(frame, {coins[0], coins[1]});
        const Rgb railColour = ColourOf(frame, {rail});
        for (const Vision& v : kVisions) {
            SCOPED_TRACE(testing::Message()
                         << v.name << ", neon " << hue.r << " " << hue.g << " " << hue.b);
            const Rgb m = Seen(v, mineColour);
            EXPECT_GE(DeltaE(m, Seen(v, coinColour)), kApart) << "mine against coin";
            EXPECT_GE(DeltaE(m, Seen(v, railColour)), kApart) << "mine against rail";
        }
    }
}

// Without a GL context too: the mine's light leaves its hue only near the neon's.
TEST(MineContrast, TheMineTurnsWhiteOnlyBesideNeonOfItsOwnHue) {
    const Color hazard = materials::kMineRed;
    struct Case {
        Color neon;
        float least, most;
    };
    // The rainbow mode's hues: away from the mine's, its own hue; at or near it, white.
    const Case cases[] = {
        {{0, 1, 1, 1}, 0, 0},        {{0, 0, 1, 1}, 0, 0},       {{0, 1, 0, 1}, 0, 0},
        {{1, 1, 0, 1}, 0, 0},        {{1, 0, 0, 1}, 0.95f, 1},   {{1, 0, 1, 1}, 0.95f, 1},
        {{1, 0, 0.5f, 1}, 0.95f, 1}, {{1, 0.5f, 0, 1}, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.neon.r << " " << c.neon.g << " " << c.neon.b);
        const float w = MineContrast::Whiteness(c.neon, hazard);
        EXPECT_GE(w, c.least);
        EXPECT_LE(w, c.most);
    }
}

}  // namespace
}  // namespace rw
