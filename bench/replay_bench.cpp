// Replays: verifying an autopilot run of 10 s, 1 minute and 3 minutes (the server's cost per
// submitted score; the short ones show what setting the scene up and tearing it down costs, a
// run of any length), and what recording costs a frame in the game (the journal's frame and
// fixed-step notes, a state hash every 50 fixed steps). Sizes per minute: bench/replay_sizes.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/store/MemoryStore.h"
#include "replay/Recorder.h"
#include "replay/Verify.h"
#include "run/Top.h"

namespace rw {
namespace {

std::vector<std::uint8_t> AutopilotReplay(int frames) {
    RegisterGameClasses(Registry::Global());
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("rollway-bench-" + std::to_string(::getpid()) + ".rwr"))
                                 .string();
    std::istringstream in;
    std::ostringstream out, err;
    RunGame({"--headless", "--no-save", "--autopilot", "--invulnerable", "--seed", "7", "--frames",
             std::to_string(frames), "--record", path},
            {in, out, err, false});
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

void BM_VerifyRun(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    const std::vector<std::uint8_t> bytes = AutopilotReplay(static_cast<int>(state.range(0)));
    const replay::Simulation game{RegisterScenes, kGameScene, true};
    for (auto _ : state) {
        const replay::VerifyResult r = replay::VerifyReplay(bytes, game);
        if (r.verdict != replay::VerifyResult::Verdict::Valid)
            state.SkipWithError(r.reason.c_str());
        benchmark::DoNotOptimize(r.score);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
// The argument is the run's length in frames, 60 a second.
BENCHMARK(BM_VerifyRun)
    ->Arg(600)
    ->Arg(3600)
    ->Arg(10800)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);

// A frame of 60 a second in a run: its frame note and the fixed steps it holds (5 in 6 frames
// run one), with the game's own state hashed every 50 fixed steps.
void BM_RecordingPerFrame(benchmark::State& state) {
    log::SetLevel(log::Level::Off);  // this engine has no services, and would say so
    MemoryStore store;
    Engine engine(store, 7);
    RegisterScenes(engine);
    std::size_t kept = 0;
    replay::Recorder recorder(engine, [&](const replay::Journal& j) { kept += j.frames.size(); });
    engine.SetJournal(&recorder);
    engine.LoadSceneNow(kGameScene);
    engine.scene().FindObjectOfType<Top>(true)->StartGame();
    std::int64_t frame = 0;
    for (auto _ : state) {
        recorder.BeforeFrame(120);
        engine.input().BeginFixedStep();
        if (frame % 6 != 5) recorder.BeforeFixedStep();
        engine.input().EndFixedStep();
        ++frame;
        // A run of an hour at most, as the journal holds.
        if (frame % 216000 == 0) {
            recorder.Finish();
            engine.scene().FindObjectOfType<Top>(true)->StartGame();
        }
    }
    benchmark::DoNotOptimize(kept);
}
BENCHMARK(BM_RecordingPerFrame);

}  // namespace
}  // namespace rw
