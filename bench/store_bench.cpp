#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/store/SqliteStore.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder() {
        std::string templ = (fs::temp_directory_path() / "rollway-bench-XXXXXX").string();
        if (mkdtemp(templ.data())) path_ = templ;
    }
    ~BenchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Opens a store with a realistic handful of keys already in it.
std::unique_ptr<SqliteStore> OpenBenchStore(benchmark::State& state, const BenchFolder& dir) {
    auto opened = SqliteStore::Open(dir.path() / "prefs.db");
    if (!opened.store) {
        state.SkipWithError(("cannot open the store: " + opened.reason).c_str());
        return nullptr;
    }
    auto& s = *opened.store;
    s.SetInt(prefkeys::kMusicOn, 1);
    s.SetInt(prefkeys::kGameSoundOn, 1);
    s.SetFloat(prefkeys::kGyroSensitivity, 1.0f);
    s.SetString(prefkeys::kPurchasedBalls, "1000000000");
    s.SetInt(prefkeys::kHighScorePS, 4200);
    return std::move(opened.store);
}

// One committed write, as the game does when a coin is picked up.
void BM_SqliteStoreWriteInt(benchmark::State& state) {
    BenchFolder dir;
    auto store = OpenBenchStore(state, dir);
    if (!store) return;
    std::int32_t coins = 0;
    for (auto _ : state) store->SetInt(prefkeys::kCoin, ++coins);
}
BENCHMARK(BM_SqliteStoreWriteInt)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_SqliteStoreReadInt(benchmark::State& state) {
    BenchFolder dir;
    auto store = OpenBenchStore(state, dir);
    if (!store) return;
    store->SetInt(prefkeys::kCoin, 77);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(prefkeys::kCoin));
}
BENCHMARK(BM_SqliteStoreReadInt)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace rw
