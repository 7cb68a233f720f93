#include "replay/ReplayShelf.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Log.h"
#include "platform/Registry.h"
#include "replay/ReplayFile.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

// Written beside the place and renamed into it, so a crash mid-write never leaves half a file
// where a whole replay was.
bool WriteWhole(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    return !ec;
}

std::optional<std::int32_t> ScoreOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    replay::Journal journal;
    std::string error;
    if (!replay::DecodeReplay(bytes, journal, error)) return std::nullopt;
    return journal.score;
}

}  // namespace

std::string ReplayShelf::LastPath(int n) const {
    return (fs::path(folder) / ("last-" + std::to_string(n) + ".rwr")).string();
}

std::optional<std::string> ReplayShelf::BestPath() const {
    if (folder.empty()) return std::nullopt;
    const fs::path best = fs::path(folder) / "best.rwr";
    std::error_code ec;
    if (!fs::exists(best, ec)) return std::nullopt;
    return best.string();
}

void ReplayShelf::Keep(const replay::Journal& journal) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::vector<std::uint8_t> bytes = replay::EncodeReplay(journal);
    // The oldest goes; the others move one place down.
    fs::remove(LastPath(kLastRuns), ec);
    for (int n = kLastRuns - 1; n >= 1; --n) fs::rename(LastPath(n), LastPath(n + 1), ec);
    if (!WriteWhole(LastPath(1), bytes)) log::Error("cannot keep the run's replay in ", folder);
    const fs::path best = fs::path(folder) / "best.rwr";
    // A best file that no longer reads (another version, damage) gives way to this run.
    const std::optional<std::int32_t> bestScore = ScoreOf(best);
    if ((!bestScore || journal.score > *bestScore) && !WriteWhole(best, bytes))
        log::Error("cannot keep the best run's replay in ", folder);
}

void RegisterReplayShelf(Registry& r) {
    r.Class<ReplayShelf>("ReplayShelf").Operation("WatchBest", &ReplayShelf::WatchBest);
}

}  // namespace rw
