#include "content/TrackTemplates.h"

#include <algorithm>
#include <string>

#include "content/Meshes.h"
#include "content/SceneValues.h"
#include "pickups/TrackObjects.h"
#include "platform/Random.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "track/TrackManager2.h"

namespace rw {

namespace sv = scene_values;

namespace {

constexpr int kLongCount = 13;
constexpr int kMidCount = 13;
constexpr int kStandardCount = 12;
constexpr int kMinedCount = kLongCount + kMidCount + kStandardCount;  // 38

GameObject& AddEndMarker(Scene& scene, GameObject& piece, Vec3 at) {
    GameObject& end = scene.CreateObject("End", &piece.transform());
    end.transform().SetLocalPosition(at);
    return end;
}

void AddRenderer(GameObject& object, const std::string& mesh, const char* material) {
    auto& renderer = object.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material = material;
}

// A piece's surface and its neon, both on the piece itself: they share its frame, and the piece
// keeps no children but its end marker and what stands on it.
void AddTrackLook(GameObject& piece, const std::string& mesh) {
    AddRenderer(piece, mesh, materials::kTrack);
    AddRenderer(piece, meshes::Glow(mesh), materials::kNeon);
}

// A hazard's look on a child raised to the lane's surface: the trough climbs towards the outer
// lanes while the colliders all stand on the centre line's level.
void AddHazardLook(Scene& scene, GameObject& hazard, float laneX, float lift, const char* mesh,
                   const char* material) {
    GameObject& look = scene.CreateObject("Look", &hazard.transform());
    look.transform().SetLocalPosition({0, TrackSurfaceHeight(laneX) + lift, 0});
    AddRenderer(look, mesh, material);
}

void AddMine(Scene& scene, GameObject& piece, Vec3 at) {
    GameObject& mine = scene.CreateObject("Mine", &piece.transform());
    mine.SetTag("Mine");
    mine.transform().SetLocalPosition(at + Vec3{0, sv::kMineRadius, 0});
    mine.AddComponent<SphereCollider>().radius = sv::kMineRadius;
    // The mine's mesh rests on the surface with its centre a ball radius up, as on turns.
    AddHazardLook(scene, mine, at.x, sv::kBallRadius - sv::kMineRadius, meshes::kMine,
                  materials::kMine);
}

GameObject& AddBarrier(Scene& scene, GameObject& piece, Vec3 at, float width, float height,
                       float depth, const char* tag) {
    GameObject& barrier = scene.CreateObject(tag, &piece.transform());
    barrier.SetTag(tag);
    barrier.transform().SetLocalPosition(at + Vec3{0, height / 2, 0});
    barrier.AddComponent<BoxCollider>().size = {width, height, depth};
    return barrier;
}

GameObject& MakeStraight(Scene& scene, const std::string& name, float length,
                         const std::vector<HazardRow>& rows) {
    GameObject& piece = scene.CreateTemplate(name);
    AddEndMarker(scene, piece, {0, 0, length});
    AddTrackLook(piece, meshes::Straight(length));
    for (const HazardRow& row : rows)
        for (int lane = 0; lane < 3; ++lane) {
            Vec3 at{LaneX(lane), 0, row.z};
            if (row.lanes[lane] == Hazard::Mine) AddMine(scene, piece, at);
            if (row.lanes[lane] == Hazard::Barrier) {
                GameObject& barrier = AddBarrier(scene, piece, at, sv::kLaneOffset,
                                                 sv::kBarrierHeight, sv::kBarrierDepth, "Obstacle");
                AddHazardLook(scene, barrier, at.x, 0, meshes::kBarrier, materials::kHazard);
            }
        }
    return piece;
}

int RowsOf(int k) {
    return k < kLongCount ? 6 : (k < kLongCount + kMidCount ? 4 : 2);
}

float FactorOf(int k) {
    return k < kLongCount ? sv::kLongFactor : (k < kLongCount + kMidCount ? sv::kMidFactor : 1.0f);
}

}  // namespace

float LaneX(int lane) {
    return (static_cast<float>(lane) - 1.0f) * sv::kLaneOffset;
}

std::vector<HazardRow> HazardLayout(int k, bool easy) {
    // Each template has a fixed design, drawn once from its own seed so the set stays the same
    // whatever seed a run uses.
    Random design(0x7261636bULL + static_cast<std::uint64_t>(k));
    int rows = RowsOf(k);
    // About half the rows carry hazards.
    int hazardRows = std::clamp(rows / 2 + design.Range(0, 2) - (rows > 2 ? 1 : 0), 1, rows);
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) order[static_cast<size_t>(r)] = r;
    for (int r = rows - 1; r > 0; --r)
        std::swap(order[static_cast<size_t>(r)],
                  order[static_cast<size_t>(design.Range(0, r + 1))]);
    order.resize(static_cast<size_t>(hazardRows));
    std::sort(order.begin(), order.end());

    std::vector<HazardRow> layout;
    for (size_t n = 0; n < order.size(); ++n) {
        // A lone hazard row is never a lone mine, so the easy version below has less to offer.
        int pattern = design.Range(hazardRows == 1 ? 1 : 0, 4);
        int lane = design.Range(0, 3);
        // The easy version keeps every other hazard row, each with a single mine.
        if (easy) {
            if (n % 2 == 1) continue;
            pattern = 0;
        }
        HazardRow row{(static_cast<float>(order[n]) + 0.5f) * sv::kRowSpacing,
                      {Hazard::None, Hazard::None, Hazard::None}};
        // Every row leaves a lane free: a jump and its bounces last over four seconds, so a row
        // that could only be jumped might come while the ball cannot jump again. Barriers still
        // reward a jump, as a short cut across their lanes.
        int other = (lane + 1 + design.Range(0, 2)) % 3;
        switch (pattern) {
            case 0:  // one mine: two lanes free
                row.lanes[static_cast<size_t>(lane)] = Hazard::Mine;
                break;
            case 1:  // two mines: the free lane is the way through
                row.lanes.fill(Hazard::Mine);
                row.lanes[static_cast<size_t>(lane)] = Hazard::None;
                break;
            case 2:  // two low barriers: steer round them or jump them
                row.lanes.fill(Hazard::Barrier);
                row.lanes[static_cast<size_t>(lane)] = Hazard::None;
                break;
            default:  // a mine and a barrier
                row.lanes[static_cast<size_t>(lane)] = Hazard::Mine;
                row.lanes[static_cast<size_t>(other)] = Hazard::Barrier;
                break;
        }
        layout.push_back(row);
    }
    return layout;
}

TrackTemplates BuildTrackTemplates(Scene& scene) {
    TrackTemplates t;
    for (int k = 0; k < kMinedCount; ++k) {
        float length = FactorOf(k) * sv::kStraightLength;
        t.straights.push_back(&MakeStraight(scene, "straights[" + std::to_string(k) + "]", length,
                                            HazardLayout(k, false)));
        t.easyStraights.push_back(&MakeStraight(scene, "easyStraights[" + std::to_string(k) + "]",
                                                length, HazardLayout(k, true)));
    }
    t.straights.push_back(&MakeStraight(scene, "straights[38]", sv::kStraightLength, {}));

    float obstacleLength = sv::kObstacleFactor * sv::kStraightLength;
    GameObject& obstacle = scene.CreateTemplate("obstacles[0]");
    AddEndMarker(scene, obstacle, {0, 0, obstacleLength});
    AddTrackLook(obstacle, meshes::kObstacleTrack);
    for (int lane = 0; lane < 3; ++lane) {
        GameObject& block =
            AddBarrier(scene, obstacle, {LaneX(lane), 0, obstacleLength / 2}, sv::kLaneOffset,
                       sv::kBarrierHeight, obstacleLength * 0.5f, "Obstacle");
        AddHazardLook(scene, block, LaneX(lane), 0, meshes::kObstacleBlock, materials::kHazard);
    }
    t.obstacles.push_back(&obstacle);

    float lavaLength = sv::kLavaFactor * sv::kStraightLength;
    GameObject& lava = scene.CreateTemplate("lava");
    AddEndMarker(scene, lava, {0, 0, lavaLength});
    AddTrackLook(lava, meshes::kLavaTrack);
    AddRenderer(
        AddBarrier(scene, lava, {0, 0, lavaLength / 2}, sv::kTrackWidth, 0.3f, lavaLength, "Lava"),
        meshes::kLava, materials::kLava);
    t.lava = &lava;

    // Quarter circles around a centre one radius to the side of the entry point.
    float r = sv::kTurnRadius;
    GameObject& right = scene.CreateTemplate("rightTurning");
    AddEndMarker(scene, right, {-r, 0, r});
    AddTrackLook(right, meshes::kRightTurn);
    right.AddComponent<TurnScript>();
    t.rightTurning = &right;
    GameObject& left = scene.CreateTemplate("leftTurning");
    AddEndMarker(scene, left, {r, 0, r});
    AddTrackLook(left, meshes::kLeftTurn);
    left.AddComponent<TurnScript>();
    t.leftTurning = &left;
    return t;
}

GameObject& BuildStartPiece(Scene& scene) {
    GameObject& start = scene.CreateObject("StartPiece");
    start.transform().SetLocalEulerAngles({TrackManager2::kStraightPitch, 0, 0});
    AddEndMarker(scene, start, {0, 0, sv::kStraightLength});
    AddTrackLook(start, meshes::kStartTrack);
    return start;
}

}  // namespace rw
