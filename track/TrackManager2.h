// The track generator: builds the chain of pieces ahead of the ball, extends it on request and
// removes the pieces far behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "track/Towards.h"

namespace rw {

class Registry;

class Top;

class TrackManager2 : public Behaviour {
public:
    // The ball reads the track lists in its own set-up; they must exist by then.
    static constexpr int kExecutionOrder = -100;
    // How far straight-type pieces tip nose-down, in degrees; turns lie flat.
    static constexpr float kStraightPitch = 10.0f;
    static constexpr float kTurnPitch = 0.0f;

    // Which template a piece was copied from, for inspection and tests.
    enum class Source : std::uint8_t {
        Start,
        Straights,
        EasyStraights,
        Obstacles,
        Lava,
        RightTurning,
        LeftTurning
    };
    struct PieceSource {
        Source source;
        std::int16_t index;
    };

    bool isMined = false;
    std::vector<GameObject*> powerUps;
    float powerUpChance = 30;
    float yAdjustment = 2;
    GameObject* coin = nullptr;
    GameObject* lava = nullptr;
    std::vector<GameObject*> obstacles;
    std::vector<GameObject*> minePositions;
    GameObject* mine = nullptr;
    std::vector<GameObject*> straights;
    std::vector<GameObject*> easyStraights;
    GameObject* rightTurning = nullptr;
    GameObject* leftTurning = nullptr;
    std::vector<GameObject*> fullMinedStraights;
    ObjectRef previousPiece;
    ObjectRef currentPiece;
    std::int32_t trackCount = 200;
    std::int32_t continueTrackCount = 50;
    std::vector<ObjectRef> trackPiecesList;
    Top* _player = nullptr;
    std::int32_t i = 0;
    std::int32_t trackCycle = 0;
    bool isTrackClear = false;
    std::vector<Towards> towardsList;
    std::vector<Direction> directionList;
    bool isObstacleOn = true;
    std::int32_t trackPassed = 0;
    std::vector<std::int32_t> ratiosForTrackParts;
    std::int32_t emptyStraightTrackRatio = 0;
    std::int32_t emptyStraightTrackRatioLimit = 0;
    std::vector<std::int32_t> coinProbabilities;
    std::vector<std::int32_t> objectProbabilities;

    void Start() override;

    void CreateTrack();
    void ExtandTrack();

    // Fill the piece being built with pickups and hazards.
    void PlaceCoins(int straightType, int coinCount, int ratio1, int ratio2);
    void PlaceMines(int turnType, int mineCount, int ratio1, int ratio2);

    const std::vector<PieceSource>& pieceSources() const { return pieceSources_; }
    // "straights[38]", "rightTurning", "start", ...
    static std::string SourceName(PieceSource source);

private:
    void GoStraight();
    void TurnRight();
    void TurnLeft();
    void Obstacle(int type);
    void Lava();
    // One step of the build loops; true when the loop must stop at once.
    bool SelectionStep(int loopEnd, bool obstacleIndexGate);
    void Attach(GameObject* piece, float pitch, Direction heading, PieceSource source);
    void Finish();
    void HandOver();
    Direction Heading() const;

    std::vector<PieceSource> pieceSources_;
    // Every piece below this index has been destroyed already.
    std::int32_t firstAlive_ = 0;
};

// TrackManager2's fields and operations, for the snapshot and the script.
void RegisterTrackManager2(Registry& registry);

}  // namespace rw
