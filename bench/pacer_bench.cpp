// Pacing a 60 Hz frame: how long each frame spins rather than sleeps, and how late it starts, for
// the pacer beside a sleep in whole milliseconds (SDL_Delay) with a spin to the deadline after it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "platform/backend/sdl/FramePacer.h"

namespace rw {
namespace {

constexpr int kFps = 60;

void Report(benchmark::State& state, double spin, double late, int frames) {
    state.counters["spin_ms"] = spin / frames * 1e3;
    state.counters["late_us"] = late / frames * 1e6;
}

void BM_PaceAbsoluteSleep(benchmark::State& state) {
    FramePacer pacer;
    double spin = 0, late = 0, expected = 0;
    int frames = 0;
    for (auto _ : state) {
        pacer.Wait(kFps);
        const double now = MonotonicNow();
        if (frames > 0) late += now - expected;
        expected = (frames > 0 ? expected : now) + 1.0 / kFps;
        spin += pacer.lastSpin();
        ++frames;
    }
    Report(state, spin, late, frames);
}
BENCHMARK(BM_PaceAbsoluteSleep)->Iterations(120)->Unit(benchmark::kMillisecond);

void BM_PaceWholeMillisecondDelay(benchmark::State& state) {
    double next = 0, spin = 0, late = 0;
    int frames = 0;
    for (auto _ : state) {
        double t = MonotonicNow();
        if (next == 0) next = t;
        next += 1.0 / kFps;
        double spinFrom = 0;
        for (; t < next; t = MonotonicNow()) {
            const double left = next - t;
            if (left > 0.002)
                SDL_Delay(static_cast<Uint32>((left - 0.0015) * 1000.0));
            else if (spinFrom == 0)
                spinFrom = t;
        }
        if (spinFrom > 0) spin += t - spinFrom;
        late += t - next;
        ++frames;
    }
    Report(state, spin, late, frames);
}
BENCHMARK(BM_PaceWholeMillisecondDelay)->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rw
