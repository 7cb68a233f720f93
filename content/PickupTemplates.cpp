/*
 * Builds the objects the track generator copies from, and the marker grids that say where they may
 * stand. BuildPickupTemplates makes the coin, the mine and the power-ups with their colliders,
 * looks and tuning numbers, then one layout per straight length and turn direction. The layouts
 * get their positions from StraightMarker and TurnMarker, which need no scene and so can be called
 * on their own. Everything is created in the scene passed in, and the returned struct holds plain
 * pointers to it, in the index order the header promises.
 */
#include "content/PickupTemplates.h"

#include <cmath>
#include <string>

#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "content/TrackTemplates.h"
#include "effects/PickupFade.h"
#include "pickups/Coin.h"
#include "pickups/TrackObjects.h"
#include "platform/DetMath.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"

namespace rw {

namespace sv = scene_values;

namespace {

// The middle lane (1) gets 0.5 and the outer lanes 0.5 + 0.5 = 1.0, matching the height of the
// ball's centre in each.
float MarkerHeight(int lane) {
    return sv::kPickupHeight + (lane == 1 ? 0.0f : sv::kEdgeRise);
}

GameObject& MakePickup(Scene& scene, const char* name, const char* tag, const char* mesh,
                       const char* material, float radius) {
    GameObject& pickup = scene.CreateTemplate(name);
    pickup.SetTag(tag);
    auto& renderer = pickup.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material = material;
    pickup.AddComponent<SphereCollider>().radius = radius;
    return pickup;
}

// The power-up's reach stays where the generator puts it; only its look is smaller and lower,
// on a child on the turning axis, fading as the camera comes near.
GameObject& MakePowerUp(Scene& scene, const char* name, const char* tag, const char* mesh,
                        const char* material) {
    GameObject& powerUp = scene.CreateTemplate(name);
    powerUp.SetTag(tag);
    powerUp.AddComponent<SphereCollider>().radius = sv::kPowerupRadius;
    powerUp.AddComponent<PowerupRotate>().powerupRotation = sv::powerupRotation;
    GameObject& look = scene.CreateObject("Look", &powerUp.transform());
    look.transform().SetLocalPosition({0, -sv::kPowerupLookDrop, 0});
    look.transform().SetLocalScale(
        {sv::kPowerupLookScale, sv::kPowerupLookScale, sv::kPowerupLookScale});
    auto& renderer = look.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material = material;
    auto& fade = look.AddComponent<PickupFade>();
    // Step 0 is the material itself, so the list starts with the look set on the renderer above
    // and gets dimmer with its index.
    for (int step = 0; step < materials::kFadeSteps; ++step)
        fade.materials.push_back(materials::Faded(material, step));
    // The same number as the child's local scale above; change both together.
    fade.scale = sv::kPowerupLookScale;
    fade.fadeStart = sv::kPowerupFadeStart;
    fade.fadeEnd = sv::kPowerupFadeEnd;
    return powerUp;
}

// Creates markers row by row, lanes 0 to 2 within each, because readers find a marker as child 3 x
// row + lane: row 2, lane 1 is child 7. Swapping the loops would break that index.
template <class MarkerAt>
GameObject& MakeLayout(Scene& scene, const std::string& name, int rows, MarkerAt markerAt) {
    GameObject& layout = scene.CreateTemplate(name);
    for (int row = 0; row < rows; ++row)
        for (int lane = 0; lane < 3; ++lane) {
            GameObject& marker = scene.CreateObject(
                "row" + std::to_string(row) + "lane" + std::to_string(lane), &layout.transform());
            marker.transform().SetLocalPosition(markerAt(row, lane));
        }
    return layout;
}

}  // namespace

// Rows start half a spacing in: row 0 is at z = 5 and row 5 at z = 55, which fits a long straight
// of 60 units.
Vec3 StraightMarker(int row, int lane) {
    return {LaneX(lane), MarkerHeight(lane), (static_cast<float>(row) + 0.5f) * sv::kRowSpacing};
}

Vec3 TurnMarker(bool rightTurn, int row, int lane) {
    // Both turns curve about (0, 0, r): a right turn from the origin over to (-r, 0, r), a left
    // turn over to (r, 0, r). The ball's right lane is the inner one on a right turn, its left
    // lane on a left turn.
    const float r = sv::kTurnRadius;
    // Gives -2.5, 0 or 2.5. On a right turn lane 2 then runs at radius 9.5 and lane 0 at 14.5; a
    // left turn swaps them.
    const float side = static_cast<float>(lane - 1) * sv::kLaneOffset;
    const float radius = rightTurn ? r - side : r + side;
    // The half row keeps markers off both ends of the piece: of 12 rows, the first lies at 3.75
    // degrees and the last at 86.25.
    const float angle =
        (static_cast<float>(row) + 0.5f) / static_cast<float>(kTurnLayoutRows) * 90.0f * kDegToRad;
    const float x = radius * det::Sin(angle);
    return {rightTurn ? -x : x, MarkerHeight(lane), r - radius * det::Cos(angle)};
}

PickupTemplates BuildPickupTemplates(Scene& scene) {
    PickupTemplates t;

    GameObject& coin =
        MakePickup(scene, "coin", "Coin", meshes::kCoin, materials::kGold, sv::kCoinRadius);
    Coin& behaviour = coin.AddComponent<Coin>();
    behaviour.magnetSpeedStart = sv::magnetSpeedStart;
    behaviour.magnetSpeedCoef = sv::magnetSpeedCoef;
    behaviour.scaleAdjustment = sv::scaleAdjustment;
    t.coin = &coin;

    GameObject& mine =
        MakePickup(scene, "mine", "Mine", meshes::kMine, materials::kMine, sv::kMineRadius);
    mine.AddComponent<Mine>();
    t.mine = &mine;

    t.powerUps = {
        &MakePowerUp(scene, "powerUps[0]", "SlowDown", meshes::kSlowDown, materials::kSlowDown),
        &MakePowerUp(scene, "powerUps[1]", "CoinMagnet", meshes::kMagnet, materials::kMagnet)};

    // Index k picks both the row count and the place in the vector, so 6, 4 and 2 rows land at 0,
    // 1 and 2.
    for (int k = 0; k < 3; ++k)
        t.fullMinedStraights.push_back(&MakeLayout(scene,
                                                   "fullMinedStraights[" + std::to_string(k) + "]",
                                                   kStraightLayoutRows[k], StraightMarker));
    // True comes first so that right turns land at index 0 and left turns at 1.
    for (bool right : {true, false})
        t.minePositions.push_back(
            &MakeLayout(scene, right ? "minePositions[0]" : "minePositions[1]", kTurnLayoutRows,
                        [right](int row, int lane) { return TurnMarker(right, row, lane); }));
    return t;
}

}  // namespace rw
