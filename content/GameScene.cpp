#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "content/TrackTemplates.h"
#include "platform/Engine.h"
#include "run/Top.h"
#include "track/TrackManager2.h"

namespace rw {

namespace sv = scene_values;

namespace {

void BuildTrackManager(Scene& scene, GameObject& startPiece) {
    TrackTemplates t = BuildTrackTemplates(scene);
    auto& gen = scene.CreateObject("TrackManager").AddComponent<TrackManager2>();
    gen.straights = t.straights;
    gen.easyStraights = t.easyStraights;
    gen.obstacles = t.obstacles;
    gen.lava = t.lava;
    gen.rightTurning = t.rightTurning;
    gen.leftTurning = t.leftTurning;
    gen.previousPiece = &startPiece;
    gen.trackCount = sv::trackCount;
    gen.continueTrackCount = sv::continueTrackCount;
    gen.ratiosForTrackParts.assign(sv::ratiosForTrackParts.begin(), sv::ratiosForTrackParts.end());
    gen.emptyStraightTrackRatio = sv::emptyStraightTrackRatio;
    gen.emptyStraightTrackRatioLimit = sv::emptyStraightTrackRatioLimit;
    gen.coinProbabilities.assign(sv::coinProbabilities.begin(), sv::coinProbabilities.end());
    gen.objectProbabilities.assign(sv::objectProbabilities.begin(), sv::objectProbabilities.end());
    gen.powerUpChance = sv::powerUpChance;
    gen.yAdjustment = sv::yAdjustment;
}

}  // namespace

void BuildGameScene(Scene& scene) {
    GameObject& startPiece = BuildStartPiece(scene);
    BuildTrackManager(scene, startPiece);

    GameObject& ball = scene.CreateObject("Ball");
    ball.SetTag("Player");
    ball.AddComponent<Top>();
}

void RegisterScenes(Engine& engine) {
    engine.RegisterScene(kGameScene, BuildGameScene);
}

}  // namespace rw
