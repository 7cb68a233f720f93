// Fitting a player's name to the leaderboard's column, by the name's length: the cost must grow
// with the length, not its square (a 30,000-character name once took 14 s inside one frame).
// Names are capped long before that where they enter; the fitting must not rely on it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Widgets.h"
#include "scoring/LeaderboardScreen.h"

namespace rw {
namespace {

void BM_FitNameToTheColumn(benchmark::State& state) {
    const std::string name(static_cast<std::size_t>(state.range(0)), 'W');
    Font::Builtin(FontStyle::Bold);  // loaded before the clock runs
    for (auto _ : state) benchmark::DoNotOptimize(FitName(name, 44, 390, FontStyle::Bold));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FitNameToTheColumn)->RangeMultiplier(4)->Range(32, 32768)->Complexity();

}  // namespace
}  // namespace rw
