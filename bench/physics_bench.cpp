// A physics step with the ball in the thick of the track: the fixed update of every behaviour and
// the trigger contacts, on the piece that carries the most pickups and hazards.
#include <benchmark/benchmark.h>

#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"
#include "track/TrackManager2.h"

namespace rw {
namespace {

int Crowd(const GameObject& piece) {
    int n = 0;
    for (Transform* c : piece.transform().children()) n += !c->gameObject().tag().empty();
    return n;
}

void BM_PhysicsStepAmongTheDensestPickups(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    MemoryStore store;
    Engine engine(store, 11);
    RegisterScenes(engine);
    engine.LoadSceneNow(kGameScene);
    Top& top = *engine.scene().FindObjectOfType<Top>(true);
    auto& track = *engine.scene().FindObjectOfType<TrackManager2>(true);
    top.StartGame();
    for (int k = 0; k < 240; ++k) engine.Frame(1.0 / 60.0);

    int densest = 5;
    for (int k = 5; k + 1 < static_cast<int>(track.trackPiecesList.size()); ++k)
        if (track.trackPiecesList[k] &&
            Crowd(*track.trackPiecesList[k]) > Crowd(*track.trackPiecesList[densest]))
            densest = k;
    state.counters["objects_on_piece"] = Crowd(*track.trackPiecesList[densest]);
    top.invulnerable = true;
    engine.mutableTime().deltaTime = engine.time().fixedDeltaTime;
    for (auto _ : state) {
        // Hold the ball on that piece, rolling through the middle of it.
        top.trackNo = densest;
        top.counter = 0.3f;
        engine.scene().FixedUpdate();
        engine.triggers().Step();
    }
    state.counters["colliders"] = static_cast<double>(engine.triggers().colliderCount());
}
BENCHMARK(BM_PhysicsStepAmongTheDensestPickups);

}  // namespace
}  // namespace rw
