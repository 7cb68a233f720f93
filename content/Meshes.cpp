#include "content/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "content/SceneValues.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/render/Components.h"
#include "platform/render/Materials.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shapes.h"
#include "track/TrackManager2.h"

namespace rw {

namespace sv = scene_values;
using namespace shapes;

// Colours: Neon meshes are white and grey (the material gives the hue, and game code changes it);
// every other mesh carries its own colours and its material is white. A vertex's alpha is its
// glow: 0 lit only, 1 the colour as bright as it is, above 1 hot enough to bloom.

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// ---- Track cross-section (lateral offset s to the ball's right, height y) --------------------

// The trough spans the three lanes and a margin; flat ledges outside it carry the rails.
constexpr float kTroughHalf = 3.5f;
constexpr float kHalfWidth = sv::kTrackWidth / 2;
constexpr float kBottom = -1.2f;
constexpr float kRailS = 4.0f;
constexpr float kRailY = 1.22f;
constexpr float kRailRadius = 0.13f;
// Lines and stripes float this far off what they lie on, so they never fight it for depth.
constexpr float kLift = 0.015f;

constexpr Color kTroughColor{0.02f, 0.022f, 0.045f, 0};
constexpr Color kLedgeColor{0.06f, 0.05f, 0.1f, 0};
constexpr Color kWallColor{0.035f, 0.025f, 0.06f, 0};

float TroughSlope(float s) {
    if (std::abs(s) > kTroughHalf) return 0;
    return 2 * sv::kEdgeRise * s / (sv::kLaneOffset * sv::kLaneOffset);
}

// Quarter circles about (0, 0, r), as the turn templates are laid: a right turn entered moving -x
// and left moving +z at (-r, 0, r); a left turn entered moving +x and left at (r, 0, r).
Path TurnPath(bool right) {
    const float r = sv::kTurnRadius;
    return [r, right](float u) {
        const float a = u * kPi / 2, sa = std::sin(a), ca = std::cos(a);
        if (right) return Frame{{-r * sa, 0, r - r * ca}, {sa, 0, ca}, {0, 1, 0}, {-ca, 0, sa}};
        return Frame{{r * sa, 0, r - r * ca}, {sa, 0, -ca}, {0, 1, 0}, {ca, 0, sa}};
    };
}

// The trough's surface between two lateral offsets, lifted along its normal.
std::vector<Section> TroughLine(float from, float to, float step, float lift, Color c) {
    std::vector<Section> line;
    int n = std::max(1, static_cast<int>(std::ceil((to - from) / step)));
    for (int k = 0; k <= n; ++k) {
        float s = from + (to - from) * static_cast<float>(k) / static_cast<float>(n);
        Vec3 normal = Normalized({-TroughSlope(s), 1, 0});
        line.push_back(
            {s + normal.x * lift, TrackSurfaceHeight(s) + normal.y * lift, normal.x, normal.y, c});
    }
    return line;
}

void TrackSurface(Mesh& m, const Path& path, int steps) {
    const float ledge = TrackSurfaceHeight(kTroughHalf);
    Sweep(m, TroughLine(-kTroughHalf, kTroughHalf, 0.25f, 0, kTroughColor), path, 0, 1, steps);
    for (float side : {-1.0f, 1.0f}) {
        Sweep(m,
              {{side * kTroughHalf, ledge, 0, 1, kLedgeColor},
               {side * kHalfWidth, ledge, 0, 1, kLedgeColor}},
              path, 0, 1, steps);
        Sweep(m,
              {{side * kHalfWidth, ledge, side, 0, kWallColor},
               {side * kHalfWidth, kBottom, side, 0, kWallColor}},
              path, 0, 1, steps);
    }
    Sweep(m, {{-kHalfWidth, kBottom, 0, -1, kWallColor}, {kHalfWidth, kBottom, 0, -1, kWallColor}},
          path, 0, 1, steps);
}

// The rails, the trough's edges, the lane lines, a stripe along each side and faint cross lines
// every few units: the track's neon.
void TrackGlow(Mesh& m, const Path& path, int steps, float length) {
    const float ledge = TrackSurfaceHeight(kTroughHalf) + kLift;
    for (float side : {-1.0f, 1.0f}) {
        std::vector<Section> ring;
        for (int k = 0; k < 8; ++k) {
            float a = 2 * kPi * static_cast<float>(k) / 8;
            ring.push_back({side * kRailS + kRailRadius * std::cos(a),
                            kRailY + kRailRadius * std::sin(a), std::cos(a), std::sin(a),
                            White(3.2f)});
        }
        Sweep(m, ring, path, 0, 1, steps, true);
        // Short posts under the rails.
        Sweep(m,
              {{side * kTroughHalf, ledge, 0, 1, White(2.2f)},
               {side * (kTroughHalf + 0.14f), ledge, 0, 1, White(2.2f)}},
              path, 0, 1, steps);
        const float lane = side * sv::kLaneOffset / 2;
        Sweep(m, TroughLine(lane - 0.045f, lane + 0.045f, 0.09f, kLift, White(1.4f)), path, 0, 1,
              steps);
        const float wall = side * (kHalfWidth + kLift);
        Sweep(m, {{wall, 0.5f, side, 0, White(1.6f)}, {wall, 0.32f, side, 0, White(1.6f)}}, path, 0,
              1, steps);
    }
    const int lines = std::max(1, static_cast<int>(std::lround(length / 2.5f)));
    const float half = 0.025f / length;
    for (int k = 0; k < lines; ++k) {
        float u = (static_cast<float>(k) + 0.5f) / static_cast<float>(lines);
        Sweep(m, TroughLine(-kTroughHalf, kTroughHalf, 0.5f, kLift, White(0.22f)), path, u - half,
              u + half, 1);
    }
}

// ---- The pieces -------------------------------------------------------------------------------

// Straight pieces lie pitched nose-down while turns lie flat. Sheared so that every cross-section
// stands upright in the world, a straight's ends meet a turn's (and another straight's) in the
// same plane: unsheared, its rails and ledges would stop short of a turn's, a notch at each join.
void StandEndsUpright(Mesh& m) {
    const float shear = std::tan(TrackManager2::kStraightPitch * kDegToRad);
    for (Vertex& v : m.vertices) v.position.z -= v.position.y * shear;
}

struct TrackMeshes {
    Mesh& surface;
    Mesh& glow;
    void Finish() {
        surface.ComputeBounds();
        glow.ComputeBounds();
    }
    // For a piece laid pitched like a straight.
    void Sloped() {
        StandEndsUpright(surface);
        StandEndsUpright(glow);
        Finish();
    }
};

// A piece's surface and its neon.
TrackMeshes BuildTrackPair(MeshLibrary& lib, const std::string& name, const Path& path, int steps,
                           float length) {
    Mesh& surface = lib.Add(name);
    TrackSurface(surface, path, steps);
    Mesh& glow = lib.Add(meshes::Glow(name));
    TrackGlow(glow, path, steps, length);
    return {surface, glow};
}

constexpr float kStartRunUp = 10;

// The platform's back: the cross-section filled in, facing away from the track, with a neon rim.
void BuildStartBack(Mesh& surface, Mesh& glow) {
    const float z = -kStartRunUp;
    const Vec3 n{0, 0, -1};
    std::vector<Section> outline = TroughLine(-kTroughHalf, kTroughHalf, 0.25f, 0, kWallColor);
    const float ledge = TrackSurfaceHeight(kTroughHalf);
    outline.insert(outline.begin(), {-kHalfWidth, ledge, 0, 1, kWallColor});
    outline.push_back({kHalfWidth, ledge, 0, 1, kWallColor});
    for (size_t k = 0; k + 1 < outline.size(); ++k) {
        const Section& a = outline[k];
        const Section& b = outline[k + 1];
        surface.AddQuad(surface.AddVertex({a.s, a.y, z}, n, kWallColor),
                        surface.AddVertex({b.s, b.y, z}, n, kWallColor),
                        surface.AddVertex({b.s, kBottom, z}, n, kWallColor),
                        surface.AddVertex({a.s, kBottom, z}, n, kWallColor));
        glow.AddQuad(glow.AddVertex({a.s, a.y, z - kLift}, n, White(2.2f)),
                     glow.AddVertex({b.s, b.y, z - kLift}, n, White(2.2f)),
                     glow.AddVertex({b.s, b.y - 0.1f, z - kLift}, n, White(2.2f)),
                     glow.AddVertex({a.s, a.y - 0.1f, z - kLift}, n, White(2.2f)));
    }
}

void BuildStartGlow(Mesh& m) {
    // A gate over the track a little way in, and a chequered line where the ball starts.
    const float ledge = TrackSurfaceHeight(kTroughHalf);
    const float gateZ = 12;
    for (float side : {-1.0f, 1.0f})
        AddBox(m, {side * 4.2f, ledge + 2.4f, gateZ}, {0.16f, 2.4f, 0.16f}, White(2.8f));
    AddBox(m, {0, ledge + 4.8f, gateZ}, {4.36f, 0.16f, 0.16f}, White(2.8f));
    AddBox(m, {0, ledge + 4.3f, gateZ}, {3.6f, 0.05f, 0.05f}, White(1.2f));
    const Path path = StraightPath(sv::kStraightLength);
    const int squares = 14;
    for (int row = 0; row < 2; ++row)
        for (int k = 0; k < squares; ++k) {
            if ((k + row) % 2 != 0) continue;
            float s0 = -kTroughHalf + 2 * kTroughHalf * static_cast<float>(k) / squares;
            float s1 = -kTroughHalf + 2 * kTroughHalf * static_cast<float>(k + 1) / squares;
            float u0 = (1.2f + 0.5f * static_cast<float>(row)) / sv::kStraightLength;
            Sweep(m, TroughLine(s0, s1, 0.25f, kLift * 2, White(1.8f)), path, u0,
                  u0 + 0.5f / sv::kStraightLength, 1);
        }
}

void BuildHazards(MeshLibrary& lib) {
    // Barriers stand on their base, so the visible part sits above the collider's centre; the
    // rest reaches down into the trough wherever the lane's surface lies.
    const float halfHeight = sv::kBarrierHeight / 2;
    const float buried = 1.3f;
    const Color body{0.1f, 0.02f, 0.045f, 0.05f};
    const Color hot{1.0f, 0.16f, 0.04f, 1.7f};
    const Color edge{1.0f, 0.06f, 0.3f, 1.8f};
    {
        Mesh& m = lib.Add(meshes::kBarrier);
        const float w = sv::kLaneOffset / 2 - 0.05f, d = sv::kBarrierDepth / 2;
        const float bottom = -buried, top = halfHeight;
        AddBox(m, {0, (top + bottom) / 2, 0}, {w, (top - bottom) / 2, d}, body);
        AddBox(m, {0, top + 0.03f, 0}, {w, 0.03f, d}, edge);
        for (float face : {-1.0f, 1.0f}) {
            const float z = face * (d + 0.005f);
            const Vec3 n{0, 0, face};
            for (int k = 0; k < 6; ++k) {
                float x0 = -w + 0.12f + static_cast<float>(k) * 0.37f;
                std::uint32_t a = m.AddVertex({x0, -0.32f, z}, n, hot);
                std::uint32_t b = m.AddVertex({x0 + 0.16f, -0.32f, z}, n, hot);
                std::uint32_t c = m.AddVertex({x0 + 0.3f, 0.3f, z}, n, hot);
                std::uint32_t e = m.AddVertex({x0 + 0.14f, 0.3f, z}, n, hot);
                m.AddQuad(a, b, c, e);
            }
        }
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::kObstacleBlock);
        const float w = sv::kLaneOffset / 2 - 0.03f;
        const float d = sv::kObstacleFactor * sv::kStraightLength * 0.25f;
        FramedBox(m, {0, (halfHeight - buried) / 2, 0}, {w, (halfHeight + buried) / 2, d}, 0.09f,
                  body, edge);
        // A glowing cross on the faces the ball meets.
        for (float face : {-1.0f, 1.0f}) {
            const float z = face * (d + 0.005f);
            const Vec3 n{0, 0, face};
            for (float slope : {-1.0f, 1.0f}) {
                std::uint32_t a = m.AddVertex({-0.5f, -0.3f * slope - 0.05f, z}, n, hot);
                std::uint32_t b = m.AddVertex({-0.5f, -0.3f * slope + 0.05f, z}, n, hot);
                std::uint32_t c = m.AddVertex({0.5f, 0.3f * slope + 0.05f, z}, n, hot);
                std::uint32_t e = m.AddVertex({0.5f, 0.3f * slope - 0.05f, z}, n, hot);
                m.AddQuad(a, b, c, e);
            }
        }
        m.ComputeBounds();
    }
    {
        // Molten rock filling the trough, lit from within. Its object stands at the centre of the
        // lava's volume, half its height up.
        Mesh& m = lib.Add(meshes::kLava);
        const float length = sv::kLavaFactor * sv::kStraightLength;
        const float centreY = 0.15f;
        const int across = 28, along = 8;
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (int j = 0; j <= along; ++j)
            for (int i = 0; i <= across; ++i) {
                float s = -kTroughHalf + 2 * kTroughHalf * static_cast<float>(i) / across;
                float z = length * (static_cast<float>(j) / along - 0.5f);
                float n = 0.5f + 0.5f * std::sin(3.1f * s + 1.7f * z +
                                                 1.5f * std::sin(2.3f * z - 1.1f * s));
                Color c = Mix({1.0f, 0.22f, 0.02f, 1.3f}, {1.0f, 0.78f, 0.18f, 3.2f}, n * n);
                m.AddVertex({s, TrackSurfaceHeight(s) + 0.1f - centreY, z},
                            Normalized({-TroughSlope(s), 1, 0}), c);
            }
        const auto cols = static_cast<std::uint32_t>(across + 1);
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(along); ++j)
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(across); ++i)
                m.AddQuad(base + j * cols + i, base + j * cols + i + 1,
                          base + (j + 1) * cols + i + 1, base + (j + 1) * cols + i);
        m.ComputeBounds();
    }
    {
        // A sea mine: a dark ball ringed with light and tipped with glowing spikes. Its light is
        // white here and takes its hue from the mine material, red unless the track's neon is
        // red itself (see MineContrast). It rests on the surface when its object stands one ball
        // radius above it, like a pickup's marker.
        Mesh& m = lib.Add(meshes::kMine);
        const float r = 0.46f;
        SmoothSphere(m, r, 2, [](Vec3) { return Color{0.09f, 0.08f, 0.1f, 0}; });
        Revolve(m,
                {{r + 0.012f, -0.06f, 1, 0, {1, 1, 1, 2.8f}},
                 {r + 0.012f, 0.06f, 1, 0, {1, 1, 1, 2.8f}}},
                {}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 32);
        std::vector<Vec3> dirs = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                  {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {-1.0f, 1.0f}) dirs.push_back({x, y, z});
        for (Vec3 d : dirs)
            Spike(m, d, r - 0.06f, 0.86f, 0.085f, 8, {0.3f, 0.3f, 0.3f, 0.3f}, {1, 1, 1, 3.0f});
        m.ComputeBounds();
    }
}

// A gold disc standing across the track, facing the ball, with a raised rim and a star; `round`
// segments make each of its circles.
void CoinShape(Mesh& m, int round) {
    const Color face{1.0f, 0.5f, 0.06f, 0.25f};
    const Color rim{1.0f, 0.62f, 0.12f, 1.0f};
    const Color edge{1.0f, 0.55f, 0.08f, 1.3f};
    const Color star{1.0f, 0.75f, 0.25f, 1.6f};
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    for (float side : {-1.0f, 1.0f}) {
        Revolve(m,
                {{0.34f, 0.03f * side, -0.87f, 0.5f * side, rim},
                 {0.36f, 0.065f * side, -0.87f, 0.5f * side, rim}},
                {}, x, y, z, round);
        Revolve(m, {{0.36f, 0.065f * side, 0, side, rim}, {0.44f, 0.065f * side, 0, side, rim}}, {},
                x, y, z, round);
        Revolve(m,
                {{0.44f, 0.065f * side, 0.75f, 0.66f * side, edge},
                 {0.48f, 0.02f * side, 0.75f, 0.66f * side, edge}},
                {}, x, y, z, round);
        Disc(m, z * (0.03f * side), x, y, z * side, 0.34f, round, face);
        Star(m, z * (0.037f * side), x, y, z * side, 0.24f, 0.1f, 5, star);
    }
    Revolve(m, {{0.48f, -0.02f, 1, 0, edge}, {0.48f, 0.02f, 1, 0, edge}}, {}, x, y, z, round);
    m.ComputeBounds();
}

// Three dozen coins can be in sight at once: the lighter coin, a third of the triangles, still
// reads as round at the size the lower tiers draw it.
void BuildCoin(MeshLibrary& lib) {
    CoinShape(lib.Add(meshes::kCoin), 40);
    CoinShape(lib.AddLighter(meshes::kCoin), 16);
}

// How finely a power-up is made: segments round its circles, steps down the hourglass's curves
// and along the horseshoe's bend, sides of the horseshoe's tube, and round and across the halo.
struct PowerUpDetail {
    int round, steps, bendSteps, tubeSides, haloAround, haloTube;
};
constexpr PowerUpDetail kFullPowerUp{32, 12, 16, 12, 48, 6};
constexpr PowerUpDetail kLighterPowerUp{12, 5, 8, 8, 24, 4};

// The slow-down: an hourglass of green light between two pale caps, with a halo.
void SlowDownShape(Mesh& m, const PowerUpDetail& d) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Color glass{0.2f, 1.0f, 0.12f, 1.3f};
    const Color cap{0.22f, 0.3f, 0.25f, 0.15f};
    const float half = 0.55f;
    for (float side : {-1.0f, 1.0f}) {
        std::vector<ProfilePoint> bulb;
        for (int k = 0; k <= d.steps; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(d.steps);
            float r = 0.07f + 0.3f * std::pow(t, 1.5f);
            float dr = 0.45f * std::sqrt(t) / half;  // dr/dh
            Vec3 n = Normalized({1, -dr, 0});
            bulb.push_back({r, side * t * half, n.x, n.y * side, glass});
        }
        Revolve(m, bulb, {}, x, z, y, d.round);
        Revolve(m, {{0.44f, side * half, 1, 0, cap}, {0.44f, side * (half + 0.1f), 1, 0, cap}}, {},
                x, z, y, d.round);
        Disc(m, y * (side * (half + 0.1f)), x, z, y * side, 0.44f, d.round, cap);
        Disc(m, y * (side * half), x, z, -y * side, 0.44f, d.round, cap);
    }
    for (int k = 0; k < 3; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / 3 + kPi / 6;
        AddBox(m, {0.38f * std::cos(a), 0, 0.38f * std::sin(a)}, {0.03f, half, 0.03f},
               {0.2f, 1.0f, 0.12f, 2.0f});
    }
    Torus(m, {}, x, z, y, 0.78f, 0.035f, d.haloAround, d.haloTube, [](float) {
        return Color{0.2f, 1.0f, 0.12f, 2.2f};
    });
    m.ComputeBounds();
}

// The coin magnet: a magenta horseshoe with silver poles, with a halo.
void MagnetShape(Mesh& m, const PowerUpDetail& d) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const Color body{1.0f, 0.06f, 0.5f, 1.2f};
    const Color pole{0.85f, 0.85f, 0.95f, 0.5f};
    const float bend = 0.34f, tube = 0.13f, top = 0.52f, tip = 0.72f, cy = 0.05f;
    const int sides = d.tubeSides;
    std::vector<Vec3> arc;
    for (int k = 0; k <= d.bendSteps; ++k) {
        float a = kPi + kPi * static_cast<float>(k) / static_cast<float>(d.bendSteps);
        arc.push_back({bend * std::cos(a), cy + bend * std::sin(a), 0});
    }
    Tube(m, arc, tube, sides, body);
    for (float side : {-1.0f, 1.0f}) {
        Tube(m, {{side * bend, cy, 0}, {side * bend, top, 0}}, tube, sides, body);
        Tube(m, {{side * bend, top, 0}, {side * bend, tip, 0}}, tube * 1.02f, sides, pole);
        Disc(m, {side * bend, tip, 0}, x, z, y, tube * 1.02f, sides, pole);
    }
    Torus(m, {}, x, z, y, 0.8f, 0.035f, d.haloAround, d.haloTube, [](float) {
        return Color{1.0f, 0.06f, 0.5f, 2.2f};
    });
    m.ComputeBounds();
}

void BuildPowerUps(MeshLibrary& lib) {
    SlowDownShape(lib.Add(meshes::kSlowDown), kFullPowerUp);
    SlowDownShape(lib.AddLighter(meshes::kSlowDown), kLighterPowerUp);
    MagnetShape(lib.Add(meshes::kMagnet), kFullPowerUp);
    MagnetShape(lib.AddLighter(meshes::kMagnet), kLighterPowerUp);
}

// The best-score gate: a chequered line of gold and magenta lying on the trough across the whole
// track, and a post beside each rail with a bright cap, low enough to leave the ball in sight as
// the gate passes between it and the camera. Its origin is
// on the centre line at the surface, facing +z like a piece.
void BuildBestGate(MeshLibrary& lib) {
    Mesh& m = lib.Add(meshes::kBestGate);
    const Color gold{1.0f, 0.8f, 0.15f, 2.4f}, magenta{1.0f, 0.2f, 0.8f, 2.0f};
    const int cells = 14;
    const float half = kTroughHalf, cell = 2 * half / cells;
    for (int k = 0; k < cells; ++k) {
        const float x = -half + cell * (static_cast<float>(k) + 0.5f);
        AddBox(m, {x, TrackSurfaceHeight(x) + 0.04f, 0}, {cell / 2, 0.04f, 0.5f},
               k % 2 == 0 ? gold : magenta);
    }
    const float post = sv::kTrackWidth / 2 + 0.3f, top = 3.0f;
    for (float side : {-1.0f, 1.0f}) {
        AddBox(m, {side * post, top / 2, 0}, {0.12f, top / 2, 0.12f}, gold);
        AddBox(m, {side * post, top + 0.2f, 0}, {0.25f, 0.2f, 0.25f}, magenta);
    }
    m.ComputeBounds();
}

// ---- The balls --------------------------------------------------------------------------------

constexpr Color kBallBody{0.2f, 0.22f, 0.25f, 0.12f};
constexpr Color kBallLine{1, 1, 1, 3.0f};

void BuildBalls(MeshLibrary& lib) {
    {
        // Neon seams: an equator and two meridians, so the roll shows.
        Mesh& m = lib.Add(meshes::Ball(0));
        std::vector<float> lats = {-90, -72, -54, -36, -20, -5, 5, 20, 36, 54, 72, 90};
        std::vector<float> lons;
        for (float lo : {0.0f, 90.0f, 180.0f, 270.0f}) {
            lons.push_back(lo - 5);
            for (int k = 1; k < 5; ++k) lons.push_back(lo + 5 + static_cast<float>(k - 1) * 20);
        }
        lons.push_back(355);
        PatchSphere(m, 0.5f, lats, lons, [](int lat, int lon) {
            bool seam = lat == 5 || lon % 5 == 0;
            return seam ? kBallLine : kBallBody;
        });
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(1));  // a gem: an icosahedron
        for (const auto& f : Icosahedron())
            FramedFace(m, {f[0] * 0.55f, f[1] * 0.55f, f[2] * 0.55f}, 0.2f, kBallBody, kBallLine);
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(2));  // a die
        FramedBox(m, {}, {0.42f, 0.42f, 0.42f}, 0.07f, kBallBody, kBallLine);
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(3));  // a crystal: an octahedron
        std::vector<Vec3> v = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& f : TrianglesWithEdge(v, std::sqrt(2.0f)))
            FramedFace(m, {f[0] * 0.62f, f[1] * 0.62f, f[2] * 0.62f}, 0.18f, kBallBody, kBallLine);
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(4));  // a geodesic ball
        for (const auto& f : Subdivide(Icosahedron()))
            FramedFace(m, {f[0] * 0.47f, f[1] * 0.47f, f[2] * 0.47f}, 0.24f, kBallBody, kBallLine);
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(5));  // a spiky star
        SmoothSphere(m, 0.36f, 1, [](Vec3) { return Color{0.25f, 0.27f, 0.3f, 0.5f}; });
        for (Vec3 d : IcosahedronCorners())
            Spike(m, d, 0.3f, 0.62f, 0.09f, 8, {0.3f, 0.3f, 0.32f, 0.4f}, kBallLine);
        m.ComputeBounds();
    }
    {
        // A wheel: a ring with a glowing tread, turned to roll along the track, and three spokes.
        Mesh& m = lib.Add(meshes::Ball(6));
        Torus(m, {}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.36f, 0.17f, 48, 16,
              [](float b) { return std::cos(b) > 0.8f ? kBallLine : kBallBody; });
        for (int k = 0; k < 3; ++k) {
            float a = 2 * kPi * static_cast<float>(k) / 3;
            Quat q = Quat::AngleAxis(a * kRadToDeg, {1, 0, 0});
            AddBox(m, {}, {0.04f, 0.3f, 0.04f}, White(2.2f), q);
        }
        m.ComputeBounds();
    }
    {
        Mesh& m = lib.Add(meshes::Ball(7));  // a big chequered ball
        PatchSphere(m, 0.65f, Steps(-90, 90, 10), Steps(0, 360, 16), [](int lat, int lon) {
            return (lat + lon) % 2 == 0 ? Color{1, 1, 1, 1.8f} : kBallBody;
        });
        m.ComputeBounds();
    }
}

// ---- The sky ----------------------------------------------------------------------------------

// The dome rides with the ball; it stays inside the camera's far plane from any camera pose of the
// rig, and the fog has hidden the track before the track could reach it.
constexpr float kSkyRadius = 330;

Vec3 SkyDirection(float azimuthDeg, float elevationDeg) {
    float az = azimuthDeg * kDegToRad, el = elevationDeg * kDegToRad;
    return {std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
}

// How far in from the dome each layer lies, as a fraction of its radius: the sun, the stars and
// the mountains stand in front of the dome (and the mountains in front of the sun), each further
// in than the dome's flat patches sag.
constexpr float kDomeLayer = 1.0f;
constexpr float kStarLayer = 0.994f;
constexpr float kSunLayer = 0.99f;
constexpr float kMountainLayer = 0.985f;
constexpr float kRidgeLayer = 0.984f;

// A quad on the dome seen from inside; corners are directions.
void SkyQuad(Mesh& m, const Vec3 (&d)[4], const Color (&c)[4], float layer) {
    std::uint32_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = m.AddVertex(d[k] * (kSkyRadius * layer), -d[k], c[k]);
    m.AddQuad(v[0], v[1], v[2], v[3]);
}

Color SkyColorAt(float elevation) {
    struct Key {
        float e;
        Color c;
    };
    static const Key keys[] = {{-90, {0.001f, 0.0f, 0.004f, 0}}, {-4, {0.008f, 0.002f, 0.02f, 0}},
                               {0, {0.17f, 0.03f, 0.21f, 0}},    {2, {0.075f, 0.016f, 0.13f, 0}},
                               {6, {0.026f, 0.006f, 0.065f, 0}}, {15, {0.008f, 0.003f, 0.03f, 0}},
                               {90, {0.002f, 0.001f, 0.01f, 0}}};
    if (elevation <= keys[0].e) return keys[0].c;
    for (size_t k = 1; k < std::size(keys); ++k)
        if (elevation <= keys[k].e)
            return Mix(keys[k - 1].c, keys[k].c,
                       (elevation - keys[k - 1].e) / (keys[k].e - keys[k - 1].e));
    return keys[std::size(keys) - 1].c;
}

// A small patch of sky facing the centre, between two azimuths and two elevations.
void SkyPatch(Mesh& m, float az0, float az1, float el0, float el1, Color c0, Color c1) {
    Vec3 d[4] = {SkyDirection(az0, el0), SkyDirection(az1, el0), SkyDirection(az1, el1),
                 SkyDirection(az0, el1)};
    Color c[4] = {c0, c0, c1, c1};
    SkyQuad(m, d, c, kDomeLayer);
}

void BuildSkyMesh(MeshLibrary& lib) {
    Mesh& m = lib.Add(meshes::kSky);
    const std::vector<float> lats = {-90, -50, -20, -8, -4, -2, 0,  1,  2,  3,  4,
                                     6,   9,   13,  18, 24, 32, 42, 54, 66, 78, 90};
    const int lons = 48;
    for (size_t i = 0; i + 1 < lats.size(); ++i)
        for (int j = 0; j < lons; ++j) {
            float a0 = 360.0f * static_cast<float>(j) / lons;
            float a1 = 360.0f * static_cast<float>(j + 1) / lons;
            SkyPatch(m, a0, a1, lats[i], lats[i + 1], SkyColorAt(lats[i]), SkyColorAt(lats[i + 1]));
        }

    // A striped sun low ahead of the start.
    const float sunRadius = 5.5f, sunElevation = 5.5f;
    const int rows = 64, cols = 12;
    for (int r = 0; r < rows; ++r) {
        float y0 = -1 + 2 * static_cast<float>(r) / rows,
              y1 = -1 + 2 * static_cast<float>(r + 1) / rows;
        float mid = (y0 + y1) / 2;
        // Gaps that widen towards the bottom.
        if (mid < 0.35f) {
            float phase = std::fmod((0.35f - mid) * 7.0f, 1.0f);
            if (phase < 0.15f + 0.3f * (0.35f - mid)) continue;
        }
        const Color low{1.0f, 0.04f, 0.45f, 0.2f}, high{1.0f, 0.6f, 0.08f, 0.25f};
        Color c0 = Mix(low, high, (y0 + 1) / 2);
        Color c1 = Mix(low, high, (y1 + 1) / 2);
        float w0 = std::sqrt(std::max(0.0f, 1 - y0 * y0)),
              w1 = std::sqrt(std::max(0.0f, 1 - y1 * y1));
        for (int c = 0; c < cols; ++c) {
            float t0 = -1 + 2 * static_cast<float>(c) / cols,
                  t1 = -1 + 2 * static_cast<float>(c + 1) / cols;
            Vec3 d[4] = {SkyDirection(t0 * w0 * sunRadius, sunElevation + y0 * sunRadius),
                         SkyDirection(t1 * w0 * sunRadius, sunElevation + y0 * sunRadius),
                         SkyDirection(t1 * w1 * sunRadius, sunElevation + y1 * sunRadius),
                         SkyDirection(t0 * w1 * sunRadius, sunElevation + y1 * sunRadius)};
            Color cc[4] = {c0, c0, c1, c1};
            SkyQuad(m, d, cc, kSunLayer);
        }
    }

    // Stars, from a fixed seed so the sky is the same every run.
    Random rng(0x5ca1ab1eULL);
    const Color tints[] = {{1, 1, 1, 0}, {0.7f, 0.8f, 1, 0}, {1, 0.75f, 0.9f, 0}};
    for (int k = 0; k < 900; ++k) {
        float z = rng.Range(std::sin(3 * kDegToRad), 1.0f);
        float phi = rng.Range(0.0f, 2 * kPi);
        float rr = std::sqrt(1 - z * z);
        Vec3 d{rr * std::cos(phi), z, rr * std::sin(phi)};
        float size = rng.Range(0.0008f, 0.0019f);
        float glow = rng.Value() < 0.1f ? rng.Range(3.0f, 6.0f) : rng.Range(0.4f, 2.0f);
        Color t = tints[rng.Range(0, 3)];
        Color c{t.r * 0.5f, t.g * 0.5f, t.b * 0.5f, glow};
        Vec3 a = Normalized(Cross(std::abs(d.y) < 0.95f ? Vec3{0, 1, 0} : Vec3{1, 0, 0}, d));
        Vec3 b = Cross(d, a);
        const Vec3 corners[4] = {d - a * size - b * size, d + a * size - b * size,
                                 d + a * size + b * size, d - a * size + b * size};
        SkyQuad(m, corners, {c, c, c, c}, kStarLayer);
    }

    // Far mountains along the horizon, dark, with a magenta ridge line.
    const int ridgeSegments = 180;
    auto ridge = [](float az) {
        float a = az * kDegToRad;
        float h = 1.6f + 1.4f * std::sin(3 * a + 0.5f) + 1.1f * std::sin(7 * a + 1.3f) +
                  0.6f * std::sin(17 * a + 2.1f) + 0.35f * std::sin(31 * a);
        return std::max(0.4f, h);
    };
    const Color rock{0.005f, 0.001f, 0.012f, 0};
    const Color line{0.8f, 0.2f, 1.0f, 1.1f};
    for (int j = 0; j < ridgeSegments; ++j) {
        float a0 = 360.0f * static_cast<float>(j) / ridgeSegments;
        float a1 = 360.0f * static_cast<float>(j + 1) / ridgeSegments;
        float h0 = ridge(a0), h1 = ridge(a1);
        Vec3 d[4] = {SkyDirection(a0, -4), SkyDirection(a1, -4), SkyDirection(a1, h1),
                     SkyDirection(a0, h0)};
        // The foot takes the colour of the sky behind it, so the mountains rise out of the haze
        // rather than standing on a hard line.
        const Color foot = SkyColorAt(-4);
        SkyQuad(m, d, {foot, foot, rock, rock}, kMountainLayer);
        Vec3 e[4] = {SkyDirection(a0, h0 - 0.22f), SkyDirection(a1, h1 - 0.22f),
                     SkyDirection(a1, h1 + 0.04f), SkyDirection(a0, h0 + 0.04f)};
        SkyQuad(m, e, {line, line, line, line}, kRidgeLayer);
    }
    m.ComputeBounds();
}

}  // namespace

float TrackSurfaceHeight(float lateral) {
    const float s = std::min(std::abs(lateral), kTroughHalf);
    return sv::kEdgeRise * (s / sv::kLaneOffset) * (s / sv::kLaneOffset);
}

namespace meshes {
std::string Straight(float length) {
    return "track_straight" + std::to_string(std::lround(length));
}
std::string Glow(const std::string& trackMesh) {
    return trackMesh + "_neon";
}
std::string Ball(int index) {
    return "ball" + std::to_string(index);
}
}  // namespace meshes

// A disc darkest in the middle and fading smoothly to nothing at its rim, so it has no edge.
void BuildShadow(MeshLibrary& lib) {
    Mesh& m = lib.Add(meshes::kShadow);
    constexpr int kRings = 6, kSegments = 24;
    const Vec3 up{0, 1, 0};
    const std::uint32_t centre = m.AddVertex({0, 0, 0}, up, {1, 1, 1, 0});
    std::uint32_t previous = centre;
    for (int ring = 1; ring <= kRings; ++ring) {
        const float r = static_cast<float>(ring) / kRings;
        const float fall = 1 - r * r;
        const float dark = fall * fall;
        const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
        for (int k = 0; k < kSegments; ++k) {
            const float a = 2 * kPi * static_cast<float>(k) / kSegments;
            m.AddVertex({r * std::cos(a), 0, r * std::sin(a)}, up, {dark, dark, dark, 0});
        }
        for (int k = 0; k < kSegments; ++k) {
            const std::uint32_t a = first + static_cast<std::uint32_t>(k);
            const std::uint32_t b = first + static_cast<std::uint32_t>((k + 1) % kSegments);
            if (ring == 1) {
                m.AddTriangle(centre, a, b);
            } else {
                const std::uint32_t pa = previous + static_cast<std::uint32_t>(k);
                const std::uint32_t pb = previous + static_cast<std::uint32_t>((k + 1) % kSegments);
                m.AddQuad(pa, a, b, pb);
            }
        }
        previous = first;
    }
    m.ComputeBounds();
}

void BuildMeshes(MeshLibrary& lib) {
    for (float factor : {1.0f, sv::kMidFactor, sv::kLongFactor}) {
        float length = factor * sv::kStraightLength;
        BuildTrackPair(lib, meshes::Straight(length), StraightPath(length), 1, length).Sloped();
    }
    const float obstacle = sv::kObstacleFactor * sv::kStraightLength;
    BuildTrackPair(lib, meshes::kObstacleTrack, StraightPath(obstacle), 1, obstacle).Sloped();
    const float lava = sv::kLavaFactor * sv::kStraightLength;
    BuildTrackPair(lib, meshes::kLavaTrack, StraightPath(lava), 1, lava).Sloped();
    const float arc = kPi * sv::kTurnRadius / 2;
    BuildTrackPair(lib, meshes::kRightTurn, TurnPath(true), 24, arc).Finish();
    BuildTrackPair(lib, meshes::kLeftTurn, TurnPath(false), 24, arc).Finish();
    // The start piece reaches back behind its start point, so the ball waits on a platform.
    const float runUp = kStartRunUp + sv::kStraightLength;
    const Path startPath = [runUp](float u) {
        return Frame{{0, 0, u * runUp - kStartRunUp}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    };
    TrackMeshes start = BuildTrackPair(lib, meshes::kStartTrack, startPath, 1, runUp);
    BuildStartGlow(start.glow);
    BuildStartBack(start.surface, start.glow);
    start.Sloped();

    BuildHazards(lib);
    BuildCoin(lib);
    BuildPowerUps(lib);
    BuildBalls(lib);
    BuildSkyMesh(lib);
    BuildShadow(lib);
    BuildBestGate(lib);
}

std::string materials::Faded(const std::string& material, int step) {
    return step <= 0 ? material : material + "~" + std::to_string(step);
}

void BuildMaterials(MaterialLibrary& lib) {
    auto set = [&lib](const char* name, Color base, Color emission) {
        Material& m = lib.Get(name);
        m.SetColor("_BaseColor", base);
        m.SetColor("_EmissionColor", emission);
    };
    const Color cyan{0, 1, 1, 1}, white{1, 1, 1, 1};
    set(materials::kNeon, cyan, cyan);
    set(materials::kMine, materials::kMineRed, materials::kMineRed);
    for (const char* name :
         {materials::kTrack, materials::kHazard, materials::kLava, materials::kGold,
          materials::kSlowDown, materials::kMagnet, materials::kSky})
        set(name, white, white);
    for (const char* name : {materials::kSlowDown, materials::kMagnet})
        for (int step = 1; step < materials::kFadeSteps; ++step) {
            const float k = 1 - static_cast<float>(step) / materials::kFadeSteps;
            set(materials::Faded(name, step).c_str(), {k, k, k, 1}, {k, k, k, 1});
        }
    // The gate glows on its own and stays clear through the fog, so it is seen coming.
    set(materials::kBestGate, white, white);
    lib.Get(materials::kBestGate).SetFloat("_Unlit", 1);
    lib.Get(materials::kBestGate).SetFloat("_Fog", 0.4f);
    // The sky is its own light, and the fog stops short of it.
    Material& sky = lib.Get(materials::kSky);
    sky.SetFloat("_Unlit", 1);
    sky.SetFloat("_Fog", 0);
    // The shadow is a shading decal: unlit, unfogged (its colour is how much it darkens), and
    // black, so it shows nothing until the scene gives it a strength.
    Material& shadow = lib.Get(materials::kShadow);
    shadow.SetColor("_BaseColor", {0, 0, 0, 1});
    shadow.SetFloat("_Unlit", 1);
    shadow.SetFloat("_Fog", 0);
    shadow.SetFloat("_Shade", 1);
}

Environment& AddSkyLook(GameObject& sky) {
    Environment* env = sky.GetComponent<Environment>();
    if (!env) env = &sky.AddComponent<Environment>();
    env->lightDirection = Normalized({0.35f, -1.0f, 0.55f});
    env->lightColor = {0.8f, 0.72f, 1.0f, 1};
    env->ambientSky = {0.16f, 0.12f, 0.3f, 1};
    env->ambientGround = {0.03f, 0.01f, 0.05f, 1};
    // The colour of the sky just under the horizon, where the track runs out of sight; the track
    // is gone in it before it could reach the dome.
    env->fogColor = SkyColorAt(-4);
    env->fogStart = 40;
    env->fogEnd = kSkyRadius - 40;
    return *env;
}

void StyleExplosion(ParticleSystem& ps) {
    ps.emissionRate = 0;
    ps.burstCount = 140;
    ps.looping = false;
    ps.duration = 0.1f;
    ps.localSpace = false;
    ps.maxParticles = 400;
    ps.lifetimeMin = 0.5f;
    ps.lifetimeMax = 1.3f;
    ps.speedMin = 4;
    ps.speedMax = 15;
    ps.sizeMin = 0.08f;
    ps.sizeMax = 0.3f;
    ps.endSize = 0.3f;
    ps.gravity = {0, -7, 0};
    ps.drag = 1.5f;
    ps.boxSize = {0.6f, 0.6f, 0.6f};
    ps.spread = 1;
    ps.fadeOut = 0.5f;
    ps.stretch = 0.06f;
    ps.brightness = 1.4f;
    ps.colorOverLifetime.mode = ParticleColor::Mode::Gradient;
    ps.colorOverLifetime.gradient.keys = {{0.0f, {1.0f, 0.85f, 0.45f, 1}},
                                          {0.2f, {1.0f, 0.45f, 0.08f, 1}},
                                          {0.6f, {0.9f, 0.08f, 0.04f, 1}},
                                          {1.0f, {0.35f, 0.0f, 0.08f, 1}}};
    ps.randomSeed = 0xb00;
}

void StyleWarpParticles(ParticleSystem& ps) {
    // Streaks born in a slab ahead of the camera, rushing back past it; none straight ahead,
    // where they would cross the ball.
    ps.burstCount = 0;
    ps.looping = true;
    ps.localSpace = true;
    ps.maxParticles = 600;
    ps.lifetimeMin = 0.8f;
    ps.lifetimeMax = 1.1f;
    ps.speedMin = 30;
    ps.speedMax = 45;
    ps.sizeMin = 0.05f;
    ps.sizeMax = 0.1f;
    ps.endSize = 1;
    ps.gravity = {};
    ps.drag = 0;
    ps.boxSize = {16, 12, 4};
    ps.clearRadius = 2.5f;
    ps.direction = {0, 0, -1};
    ps.spread = 0;
    ps.fadeIn = 0.25f;
    ps.fadeOut = 0.3f;
    ps.stretch = 0.05f;
    ps.brightness = 3;
    ps.colorOverLifetime.mode = ParticleColor::Mode::Color;
    ps.colorOverLifetime.color = {0, 1, 1, 1};
    ps.colorOverLifetime.gradient.keys = {{0.0f, {1, 0, 0, 1}}, {0.2f, {1, 1, 0, 1}},
                                          {0.4f, {0, 1, 0, 1}}, {0.6f, {0, 1, 1, 1}},
                                          {0.8f, {0, 0, 1, 1}}, {1.0f, {1, 0, 1, 1}}};
    ps.randomSeed = 0x3a7;
}

}  // namespace rw
