// The game's look: procedural meshes for every template, the ball collection and the sky; the
// named materials; the surroundings; the particle effects.
#pragma once

#include <string>

#include "platform/render/Components.h"

namespace rw {

class Environment;
class GameObject;
class MaterialLibrary;
class MeshLibrary;
class ParticleSystem;

// Mesh names, as renderers and ball templates refer to them.
namespace meshes {
inline constexpr const char* kObstacleTrack = "track_obstacle";
inline constexpr const char* kLavaTrack = "track_lava";
inline constexpr const char* kRightTurn = "track_turn_right";
inline constexpr const char* kLeftTurn = "track_turn_left";
inline constexpr const char* kStartTrack = "track_start";
inline constexpr const char* kBarrier = "barrier";
inline constexpr const char* kObstacleBlock = "obstacle_block";
inline constexpr const char* kLava = "lava";
inline constexpr const char* kMine = "mine";
inline constexpr const char* kCoin = "coin";
inline constexpr const char* kSlowDown = "powerup_slowdown";
inline constexpr const char* kMagnet = "powerup_magnet";
inline constexpr const char* kSky = "sky";
// A soft round shadow of radius 1, flat on y = 0 and facing up.
inline constexpr const char* kShadow = "shadow";
// The line across the track where the best score so far was reached: a glowing gate.
inline constexpr const char* kBestGate = "best_gate";
inline constexpr int kBallCount = 8;  // "ball0" .. "ball7"

// The surface of a straight-type piece `length` long ("track_straight20", ...).
std::string Straight(float length);
// The glowing parts that go with a track surface: its rails and lines.
std::string Glow(const std::string& trackMesh);
std::string Ball(int index);
}  // namespace meshes

// Material names. Every glowing line of the track and every ball is "Neon", whose colours game
// code changes at run time; the rest keep the colours given here.
namespace materials {
inline constexpr const char* kNeon = "Neon";
inline constexpr const char* kTrack = "Track";
inline constexpr const char* kHazard = "Hazard";
inline constexpr const char* kMine = "Mine";
inline constexpr const char* kLava = "Lava";
inline constexpr const char* kGold = "Gold";
inline constexpr const char* kSlowDown = "SlowDown";
inline constexpr const char* kMagnet = "Magnet";
inline constexpr const char* kSky = "Sky";
// Darkens what lies under it by its colour (a shading decal): black leaves it as it is.
inline constexpr const char* kShadow = "Shadow";
// The mine's light when the neon is not red.
inline constexpr Color kMineRed{1, 0.05f, 0.35f, 1};
inline constexpr const char* kBestGate = "BestGate";
// Dimmer copies of a material, step 0 being the material itself, for looks that fade out on an
// opaque surface.
inline constexpr int kFadeSteps = 4;
std::string Faded(const std::string& material, int step);
}  // namespace materials

// Every mesh above.
void BuildMeshes(MeshLibrary& library);
// The materials above with their starting colours ("Neon" starts cyan).
void BuildMaterials(MaterialLibrary& library);
// The light and the fog that go with the sky dome ("sky", material "Sky"), as an Environment on
// the sky's object.
Environment& AddSkyLook(GameObject& sky);
// The ball's death burst, and the warp streaks that fly past the camera during a run. The warp
// system rides in its own frame: put it ahead of the camera, as the camera's child.
void StyleExplosion(ParticleSystem& ps);
void StyleWarpParticles(ParticleSystem& ps);

// Height of the track surface at a lateral offset from a piece's centre line: the lanes form a
// shallow trough, so the ball in an outer lane rides the edge rise higher than in the middle.
float TrackSurfaceHeight(float lateral);

}  // namespace rw
