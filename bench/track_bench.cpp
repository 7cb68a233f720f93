// The track generator's two costs: the set-up build of a fresh scene, and an extension with the
// destruction of the pieces behind, which the ball asks for inside one fixed step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/store/MemoryStore.h"
#include "track/TrackManager2.h"

namespace rw {
namespace {

namespace sv = scene_values;

// The game scene with the generator switched off, so its set-up can be timed on its own.
constexpr int kIdleTrackScene = 98;

benchmark::Counter PerPiece(double piecesPerCall) {
    return benchmark::Counter(
        piecesPerCall, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// CreateTrack as the generator's set-up runs it: 200 pieces on a freshly loaded scene.
void BM_TrackCreateTrack(benchmark::State& state) {
    MemoryStore store;
    Engine engine(store, 7);
    engine.RegisterScene(kIdleTrackScene, [](Scene& scene) {
        BuildGameScene(scene);
        scene.FindObjectOfType<TrackManager2>()->SetEnabled(false);
    });
    for (auto _ : state) {
        state.PauseTiming();
        engine.LoadSceneNow(kIdleTrackScene);
        auto* gen = engine.scene().FindObjectOfType<TrackManager2>();
        state.ResumeTiming();
        gen->SetEnabled(true);
        engine.scene().RunPendingStarts();
        benchmark::DoNotOptimize(gen->trackPiecesList.data());
    }
    state.counters["per_piece"] = PerPiece(sv::trackCount);
}
BENCHMARK(BM_TrackCreateTrack)->Unit(benchmark::kMicrosecond);

// The whole load of the game scene: unloading the last one, the templates, and CreateTrack.
void BM_TrackGameSceneLoad(benchmark::State& state) {
    MemoryStore store;
    Engine engine(store, 7);
    RegisterScenes(engine);
    for (auto _ : state) engine.LoadSceneNow(kGameScene);
    state.counters["per_piece"] = PerPiece(sv::trackCount);
}
BENCHMARK(BM_TrackGameSceneLoad)->Unit(benchmark::kMicrosecond);

// One extension: 50 new pieces, the old ones destroyed and freed, as within one fixed step.
void BM_TrackExtandTrack(benchmark::State& state) {
    MemoryStore store;
    Engine engine(store, 7);
    RegisterScenes(engine);
    engine.LoadSceneNow(kGameScene);
    auto* gen = engine.scene().FindObjectOfType<TrackManager2>();
    // The lists only grow, by design; a new scene now and then keeps them a realistic length.
    constexpr int kExtensionsPerScene = 400;
    int extensions = 0;
    std::size_t mostObjects = 0;
    for (auto _ : state) {
        gen->ExtandTrack();
        engine.scene().FlushDestroyed();
        mostObjects = std::max(mostObjects, engine.scene().objectCount());
        if (++extensions == kExtensionsPerScene) {
            state.PauseTiming();
            engine.LoadSceneNow(kGameScene);
            gen = engine.scene().FindObjectOfType<TrackManager2>();
            extensions = 0;
            state.ResumeTiming();
        }
    }
    state.counters["per_piece"] = PerPiece(sv::continueTrackCount);
    // Stays near the set-up's count: pieces behind are freed as fast as new ones come.
    state.counters["objects"] = static_cast<double>(mostObjects);
}
BENCHMARK(BM_TrackExtandTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rw
