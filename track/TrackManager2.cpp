/*
 * Lays a chain of track pieces, each copied from a template and joined to the end of the one
 * before. Start builds the first stretch; ExtandTrack adds more and destroys old pieces. Both loop
 * over SelectionStep, which picks a turn, an obstacle or a straight. A piece method records kind
 * and heading, calls Attach, may scatter pickups and mines on the copy, and ends with Finish. The
 * lists share one index and i is that of the next piece, so each list must gain one entry before i
 * moves on.
 */
#include "track/TrackManager2.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "run/Top.h"

namespace rw {

void TrackManager2::Start() {
    _player = scene().FindObjectOfType<Top>();
    CreateTrack();
}

// Needs i of at least 1. Before a piece is recorded i equals the length of the list, so this is
// the last heading laid.
Direction TrackManager2::Heading() const {
    return directionList[static_cast<size_t>(i - 1)];
}

void TrackManager2::Attach(GameObject* piece, float pitch, Direction heading, PieceSource source) {
    // Child 0 of a piece marks where the next one begins. With no previous piece the copy lands at
    // the origin and an error is logged.
    Transform* end = previousPiece ? previousPiece->transform().GetChild(0) : nullptr;
    Vec3 p = end ? end->position() : Vec3{};
    if (!end) log::Error("error");
    GameObject& copy = scene().Instantiate(*piece, p);
    if (auto yaw = YawOf(heading))
        copy.transform().Rotate(Vec3{pitch, *yaw, 0});
    else
        log::Error("error");
    currentPiece = &copy;
    pieceSources_.push_back(source);
}

void TrackManager2::Finish() {
    previousPiece = currentPiece;
    trackPiecesList.push_back(currentPiece);
}

// The upper bound of Range is left out, so c runs from 1 to emptyStraightTrackRatio + 38. Values 1
// to 38 are hazard straights: with a ratio of 12 that is 38 draws in 50, and a falling ratio makes
// hazards more frequent.
void TrackManager2::GoStraight() {
    Direction h = Heading();
    int c = random().Range(1, emptyStraightTrackRatio + 39);
    if (isMined) {
        c = 40;  // the forced clear straight after a hazard
        isMined = false;
    }
    if (isTrackClear) c = 39;

    Towards kind;
    int index;
    int straightType = -1;  // placement call, none for the plain clear straight
    int coinCount = 0;
    // The number picks both length and template: c of 14 gives a StraightMid from index 13.
    // coinCount is the last row, not the number of rows, so 5 fills six rows.
    if (c <= 13) {
        kind = Towards::StraightLong, index = c - 1, isMined = true, straightType = 0,
        coinCount = 5;
    } else if (c <= 26) {
        kind = Towards::StraightMid, index = c - 1, isMined = true, straightType = 1, coinCount = 3;
    } else if (c <= 38) {
        kind = Towards::Straight, index = c - 1, isMined = true, straightType = 2, coinCount = 1;
    } else if (c == 39) {
        kind = Towards::Straight, index = 38, isMined = false;
    } else {
        kind = Towards::Straight, index = 38, isMined = false, straightType = 2, coinCount = 1;
    }
    towardsList.push_back(kind);
    directionList.push_back(h);

    // Hazard straights come from the easy set with falling chance over the first 100 pieces.
    int d = random().Range(1, 101);
    // d is 1 to 100, so at piece 25 a hazard is easy for d of 26 to 100, three times in four, and
    // from piece 100 on never.
    bool easy = c <= 38 && i < d;
    GameObject* templ = (easy ? easyStraights : straights)[static_cast<size_t>(index)];
    Attach(templ, kStraightPitch, h,
           {easy ? Source::EasyStraights : Source::Straights, static_cast<std::int16_t>(index)});
    if (straightType >= 0)
        PlaceCoins(straightType, coinCount, coinProbabilities[0], coinProbabilities[1]);
    Finish();
}

// The turn is laid along the heading it leads to: from PosZ the piece gets PosX and a yaw of 90
// degrees, and the next piece continues along PosX. An unknown heading is logged and kept.
void TrackManager2::TurnRight() {
    Direction h = Heading();
    towardsList.push_back(Towards::TurnRight);
    auto after = AfterRightTurn(h);
    if (!after) log::Error("error");
    Direction next = after.value_or(h);
    Attach(rightTurning, kTurnPitch, next, {Source::RightTurning, 0});
    directionList.push_back(next);
    PlaceMines(0, 11, objectProbabilities[0], objectProbabilities[1]);
    Finish();
}

void TrackManager2::TurnLeft() {
    Direction h = Heading();
    towardsList.push_back(Towards::TurnLeft);
    auto after = AfterLeftTurn(h);
    if (!after) log::Error("error");
    Direction next = after.value_or(h);
    Attach(leftTurning, kTurnPitch, next, {Source::LeftTurning, 0});
    directionList.push_back(next);
    PlaceMines(1, 11, objectProbabilities[0], objectProbabilities[1]);
    Finish();
}

void TrackManager2::Obstacle(int /*type: every obstacle comes from entry 0*/) {
    Direction h = Heading();
    towardsList.push_back(Towards::ObstacleBot);
    directionList.push_back(h);
    Attach(obstacles[0], kStraightPitch, h, {Source::Obstacles, 0});
    Finish();
}

void TrackManager2::Lava() {
    Direction h = Heading();
    towardsList.push_back(Towards::Lava);
    directionList.push_back(h);
    Attach(lava, kStraightPitch, h, {Source::Lava, 0});
    Finish();
}

bool TrackManager2::SelectionStep(int loopEnd, bool obstacleIndexGate) {
    ++trackPassed;
    // More than ten pieces counted lower the ratio by 5 and keep the remainder; with a ratio of 12
    // and a limit of 10, 12 - 5 = 7 is raised back to 10.
    if (trackPassed > 10) {
        trackPassed -= 10;
        emptyStraightTrackRatio -= 5;
    }
    if (emptyStraightTrackRatio < emptyStraightTrackRatioLimit)
        emptyStraightTrackRatio = emptyStraightTrackRatioLimit;

    if (isMined) {
        ++trackPassed;
        GoStraight();
        // GoStraight cleared the flag. Setting it again bars an obstacle in this step, makes a
        // straight picked below a clear one too, and lasts through a turn, so that the next step
        // also opens with a clear straight.
        isMined = true;
        ++i;
        // The extra piece may already have filled the stretch; going on would build one too many.
        if (i >= loopEnd) return true;
    }

    int r = random().Range(1, 101);
    // The ratios are thresholds on one draw from 1 to 100. With 30 and 50, 1 to 29 turn and 30 to
    // 49 ask for an obstacle; if that is barred, a straight is laid instead. After an obstacle,
    // isObstacleOn bars another until a turn or a straight has been picked.
    if (r < ratiosForTrackParts[0]) {
        isObstacleOn = true;
        if (random().Range(1, 3) == 1)
            TurnRight();
        else
            TurnLeft();
    } else if (r < ratiosForTrackParts[1] && isObstacleOn && !isMined &&
               (!obstacleIndexGate || i >= 61)) {
        isObstacleOn = false;
        Obstacle(0);
        isMined = true;
    } else {
        isObstacleOn = true;
        GoStraight();
    }
    ++i;
    return false;
}

void TrackManager2::CreateTrack() {
    isTrackClear = true;
    trackPiecesList.clear();
    towardsList.clear();
    directionList.clear();
    pieceSources_.clear();
    // Entry 0 of each list stands for the piece already set as previousPiece, so the first built
    // piece gets index 1 and takes its heading, PosZ.
    towardsList.push_back(Towards::Straight);
    directionList.push_back(Direction::PosZ);
    trackPiecesList.push_back(previousPiece);
    pieceSources_.push_back({Source::Start, 0});

    for (i = 1; i <= 3; ++i) GoStraight();
    isTrackClear = false;
    i = 4;
    while (i < trackCount)
        if (SelectionStep(trackCount, true)) break;
    HandOver();
}

// With 200 pieces built and 50 added per call, the first call brings the list to 250 and destroys
// entries 0 to 50, the second brings it to 300 and destroys 51 to 100. Emptied entries keep their
// place, so the other lists still match by index.
void TrackManager2::ExtandTrack() {
    int start = i;
    ++trackCycle;
    while (i < start + continueTrackCount)
        if (SelectionStep(start + continueTrackCount, false)) break;
    HandOver();

    std::int32_t last = trackCycle * continueTrackCount;
    std::int32_t size = static_cast<std::int32_t>(trackPiecesList.size());
    for (std::int32_t k = firstAlive_; k <= last && k < size; ++k) {
        ObjectRef& entry = trackPiecesList[static_cast<size_t>(k)];
        if (GameObject* piece = entry.get()) scene().Destroy(*piece);
        // The entry stays, empty: a long run keeps thousands of them.
        entry = ObjectRef();
    }
    if (last + 1 > firstAlive_) firstAlive_ = std::min(last + 1, size);
}

void TrackManager2::HandOver() {
    if (_player) _player->GetTrack(trackPiecesList, towardsList, directionList);
}

namespace {

// Entry k of a scene-configured array of templates, or null when the scene left it out.
GameObject* Entry(const std::vector<GameObject*>& array, int k) {
    return k >= 0 && static_cast<size_t>(k) < array.size() ? array[static_cast<size_t>(k)]
                                                           : nullptr;
}

// A copy of templ on the piece, where marker k of the layout stands, raised by lift. A missing
// template or marker is logged and skipped, so the rest of the piece is still filled.
void PlaceAt(Scene& scene, GameObject& piece, const GameObject* templ, const GameObject& layout,
             int marker, float lift) {
    // The layout is read just for positions. The copy becomes a child of the piece, so the
    // marker's local position holds wherever the piece lies.
    const Transform* at = layout.transform().GetChild(marker);
    if (!templ || !at) {
        log::Error("error");
        return;
    }
    GameObject& copy = scene.Instantiate(*templ, piece.transform());
    copy.transform().SetLocalPosition(at->localPosition() + Vec3{0, lift, 0});
}

// One object at marker base + g, or one at each of the row's two other markers, lowest lane first.
void PlaceOneOrTwo(Scene& scene, GameObject& piece, const GameObject* templ,
                   const GameObject& layout, int base, int g, bool one) {
    // With base 6 and g 1, a single object stands at marker 7 and a pair at 6 and 8.
    if (one) {
        PlaceAt(scene, piece, templ, layout, base + g, 0);
        return;
    }
    for (int lane = 0; lane < 3; ++lane)
        if (lane != g) PlaceAt(scene, piece, templ, layout, base + lane, 0);
}

}  // namespace

// Each row owns three markers, one per lane, from 3 * row on. With ratios 50 and 80, a draw up to
// 50 leaves the row without coins, 51 to 80 gives one and 81 to 100 gives two.
void TrackManager2::PlaceCoins(int straightType, int coinCount, int ratio1, int ratio2) {
    GameObject* piece = currentPiece.get();
    GameObject* layout = Entry(fullMinedStraights, straightType);
    if (!piece || !layout) {
        log::Error("error");
        return;
    }
    for (int row = 0; row <= coinCount; ++row) {
        const int base = 3 * row;
        // One draw decides both the power-up and the coins of the row.
        int a = random().Range(1, 101);
        // With a chance of 30, draws 1 to 29 give a power-up, entry 0 for an even draw and entry 1
        // for an odd one.
        if (powerUpChance > static_cast<float>(a)) {
            int lane = random().Range(0, 3);
            PlaceAt(scene(), *piece, Entry(powerUps, a % 2), *layout, base + lane, yAdjustment);
        }
        if (a <= ratio1) continue;
        int g = random().Range(0, 3);
        PlaceOneOrTwo(scene(), *piece, coin, *layout, base, g, a <= ratio2);
    }
}

// Works like PlaceCoins with b as the draw, but a row is filled only if a is at most i: at piece
// 20 that leaves about one in five. Power-ups are placed before this gate and do not depend on it.
void TrackManager2::PlaceMines(int turnType, int mineCount, int ratio1, int ratio2) {
    GameObject* piece = currentPiece.get();
    GameObject* layout = Entry(minePositions, turnType);
    if (!piece || !layout) {
        log::Error("error");
        return;
    }
    for (int row = 0; row <= mineCount; ++row) {
        const int base = 3 * row;
        // The depth gate a lets turns fill up over the first hundred pieces.
        int a = random().Range(1, 101);
        int b = random().Range(1, 101);
        if (powerUpChance > static_cast<float>(b)) {
            int lane = random().Range(0, 3);
            PlaceAt(scene(), *piece, Entry(powerUps, b % 2), *layout, base + lane, yAdjustment);
        }
        if (b <= ratio1) continue;
        if (a > i) continue;
        const GameObject* templ = random().Range(1, 3) == 1 ? mine : coin;
        int g = random().Range(0, 3);
        PlaceOneOrTwo(scene(), *piece, templ, *layout, base, g, b <= ratio2);
    }
}

std::string TrackManager2::SourceName(PieceSource s) {
    auto indexed = [&](const char* name) {
        return std::string(name) + "[" + std::to_string(s.index) + "]";
    };
    switch (s.source) {
        case Source::Start:
            return "start";
        case Source::Straights:
            return indexed("straights");
        case Source::EasyStraights:
            return indexed("easyStraights");
        case Source::Obstacles:
            return indexed("obstacles");
        case Source::Lava:
            return "lava";
        case Source::RightTurning:
            return "rightTurning";
        case Source::LeftTurning:
            return "leftTurning";
    }
    return "?";
}

namespace {

// Objects of the scene with any of the tags, templates and objects being destroyed left out.
int LiveTagged(const TrackManager2& t, std::initializer_list<std::string_view> tags) {
    std::size_t n = 0;
    for (std::string_view tag : tags) n += t.scene().FindGameObjectsWithTag(tag, true).size();
    return static_cast<int>(n);
}

// Children of a piece with any of the tags; none for a destroyed piece.
int TaggedChildren(const GameObject* piece, std::initializer_list<std::string_view> tags) {
    if (!piece) return 0;
    int n = 0;
    for (const Transform* child : piece->transform().children()) {
        const GameObject& o = child->gameObject();
        if (o.isDestroyed()) continue;
        for (std::string_view tag : tags) n += o.CompareTag(tag);
    }
    return n;
}

}  // namespace

void RegisterTrackManager2(Registry& r) {
    r.Class<TrackManager2>("TrackManager2")
        .Operation("ExtandTrack", &TrackManager2::ExtandTrack)
        .Field("i", &TrackManager2::i)
        .Field("trackCycle", &TrackManager2::trackCycle)
        .Field("trackPassed", &TrackManager2::trackPassed)
        .Field("emptyStraightTrackRatio", &TrackManager2::emptyStraightTrackRatio)
        .Field("isMined", &TrackManager2::isMined)
        .Field("isObstacleOn", &TrackManager2::isObstacleOn)
        .Computed("liveCoins", [](const TrackManager2& t) { return LiveTagged(t, {"Coin"}); })
        .Computed("liveMines", [](const TrackManager2& t) { return LiveTagged(t, {"Mine"}); })
        .Computed("livePowerUps",
                  [](const TrackManager2& t) {
                      return LiveTagged(t, {"SlowDown", "CoinMagnet"});
                  })
        .Snapshot([](const TrackManager2& t, JsonWriter& json) {
            // Uses one index for all lists. An emptied entry yields null, so a removed piece keeps
            // its kind and heading but reports not alive and zero counts.
            json.Key("pieces").BeginArray();
            const auto& sources = t.pieceSources();
            for (size_t k = 0; k < t.trackPiecesList.size(); ++k) {
                json.BeginObject();
                json.Field("kind", static_cast<int>(t.towardsList[k]));
                json.Field("heading", static_cast<int>(t.directionList[k]));
                json.Field("template",
                           k < sources.size() ? TrackManager2::SourceName(sources[k]) : "?");
                const GameObject* piece = t.trackPiecesList[k].get();
                json.Field("alive", piece != nullptr);
                json.Field("coins", TaggedChildren(piece, {"Coin"}));
                json.Field("mines", TaggedChildren(piece, {"Mine"}));
                json.Field("powerUps", TaggedChildren(piece, {"SlowDown", "CoinMagnet"}));
                json.EndObject();
            }
            json.EndArray();
        });
}

}  // namespace rw
