// A log line filtered out (the ball's per-step line in play) and one that reaches a sink, with
// its location and, for a stored text, the escaping of its control characters.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Log.h"

namespace rw {
namespace {

void BM_LogFilteredOut(benchmark::State& state) {
    log::SetLevel(log::Level::Error);
    int piece = 0;
    for (auto _ : state) {
        log::Info(piece++);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogFilteredOut);

void BM_LogToASink(benchmark::State& state) {
    const std::string text = state.range(0) ? "\x1b[2J1000000" : "10000000";
    log::Capture capture(log::Level::Info);
    for (auto _ : state) {
        log::Info("stored as ", text);
        if (capture.lines().size() > 1000) capture.Clear();
    }
}
BENCHMARK(BM_LogToASink)->Arg(0)->Arg(1);

}  // namespace
}  // namespace rw
