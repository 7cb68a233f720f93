// The ball's fixed step while running: steering, advance, spin and placement on its piece.
#include <benchmark/benchmark.h>

#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"

namespace rw {
namespace {

void BM_TopFixedStep(benchmark::State& state) {
    log::SetLevel(log::Level::Error);  // the per-step piece line is filtered out, as in play
    MemoryStore store;
    Engine engine(store, 7);
    RegisterScenes(engine);
    engine.LoadSceneNow(kGameScene);
    Top& top = *engine.scene().FindObjectOfType<Top>(true);
    top.StartGame();
    for (int k = 0; k < 240; ++k) engine.Frame(1.0 / 60.0);  // past the start-up ramp
    engine.input().SetAcceleration({0.3f, -1, 0});
    engine.mutableTime().deltaTime = engine.time().fixedDeltaTime;
    const int piece = top.trackNo;
    for (auto _ : state) {
        // Stay on one piece: extensions are measured on their own.
        top.trackNo = piece;
        top.counter = 0.5f;
        top.FixedUpdate();
        benchmark::DoNotOptimize(top.gyroInput);
    }
}
BENCHMARK(BM_TopFixedStep);

}  // namespace
}  // namespace rw
