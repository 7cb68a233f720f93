#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

// Another connection with a write transaction open on the file, as another program would hold.
class ForeignWriteLock {
public:
    explicit ForeignWriteLock(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) == SQLITE_OK) {
            locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~ForeignWriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    bool locked() const { return locked_; }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// The same write, on the game thread, while the file is locked: what a frame pays for a save.
// (The changes wait for the writer thread, which saves them once the lock goes, before the store
// closes.)
void BM_SqliteStoreWriteIntWhileLocked(benchmark::State& state) {
    BenchFolder dir;
    auto store = OpenBenchStore(state, dir);
    if (!store) return;
    ForeignWriteLock lock(dir.path() / "prefs.db");
    if (!lock.locked()) {
        state.SkipWithError("cannot lock the file");
        return;
    }
    std::int32_t coins = 0;
    for (auto _ : state) store->SetInt(prefkeys::kCoin, ++coins);
}
BENCHMARK(BM_SqliteStoreWriteIntWhileLocked)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
