// The replays the game keeps: the last five runs, newest first, and the best, which only a higher
// score (or a best file that no longer reads) replaces; and the leaderboard's WATCH playing the
// best on a store of its own, the player's saved state untouched, then back to the menu.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Game.h"
#include "content/Scenes.h"
#include "platform/Registry.h"
#include "platform/store/MemoryStore.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayShelf.h"
#include "support/Files.h"

namespace rw {
namespace {

std::optional<std::int32_t> ScoreIn(const std::filesystem::path& path) {
    const std::string bytes = test::ReadBytes(path);
    replay::Journal j;
    std::string error;
    if (bytes.empty() ||
        !replay::DecodeReplay(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), j, error))
        return std::nullopt;
    return j.score;
}

struct ShelfStep {
    std::int32_t score;
    std::vector<std::int32_t> last;  // newest first
    std::int32_t best;
    bool damageBest = false;  // the best replay is damaged before this run comes
};
const ShelfStep kShelfSteps[] = {
    {100, {100}, 100},
    {300, {300, 100}, 300},
    {200, {200, 300, 100}, 300},
    {50, {50, 200, 300, 100}, 300},
    {400, {400, 50, 200, 300, 100}, 400},
    {10, {10, 400, 50, 200, 300}, 400},
    {20, {20, 10, 400, 50, 200}, 400},
    {5, {5, 20, 10, 400, 50}, 5, true},
};

TEST(ReplayShelf, KeepsTheLastFiveAndTheBest) {
    test::TempFolder dir("rollway-shelf");
    ReplayShelf shelf;
    shelf.folder = (dir.path() / "replays").string();
    EXPECT_FALSE(shelf.BestPath());
    for (const ShelfStep& s : kShelfSteps) {
        SCOPED_TRACE(s.score);
        if (s.damageBest) test::WriteBytes(*shelf.BestPath(), "RWRP damaged");
        replay::Journal j;
        j.score = s.score;
        shelf.Keep(j);
        for (int n = 1; n <= ReplayShelf::kLastRuns; ++n) {
            const auto score = ScoreIn(shelf.LastPath(n));
            if (n <= static_cast<int>(s.last.size()))
                EXPECT_EQ(score, s.last[static_cast<std::size_t>(n) - 1]) << n;
            else
                EXPECT_FALSE(score) << n;
        }
        ASSERT_TRUE(shelf.BestPath());
        EXPECT_EQ(ScoreIn(*shelf.BestPath()), s.best);
    }
}

// The browser's shelf: the same rules on entries of a store, which reopens with them (a reload),
// and where an entry that is not a replay's hex (cut short, edited) reads as none.
TEST(ReplayShelf, KeepsTheSameRunsInAStore) {
    MemoryStore store;
    auto scoreIn = [](const ReplayShelf& shelf, const std::string& name) {
        const auto bytes = shelf.Read(name);
        replay::Journal j;
        std::string error;
        return bytes && replay::DecodeReplay(*bytes, j, error) ? std::optional(j.score)
                                                               : std::nullopt;
    };
    for (const ShelfStep& s : kShelfSteps) {
        SCOPED_TRACE(s.score);
        ReplayShelf shelf;  // a new page each time, on the same storage
        shelf.store = &store;
        EXPECT_EQ(shelf.HasBest(), s.score != kShelfSteps[0].score);
        // Hex, but of no replay.
        if (s.damageBest) store.SetString("best", "52575250ffff");
        replay::Journal j;
        j.score = s.score;
        shelf.Keep(j);
        for (int n = 1; n <= ReplayShelf::kLastRuns; ++n) {
            const auto score = scoreIn(shelf, "last-" + std::to_string(n));
            if (n <= static_cast<int>(s.last.size()))
                EXPECT_EQ(score, s.last[static_cast<std::size_t>(n) - 1]) << n;
            else
                EXPECT_FALSE(score) << n;
        }
        EXPECT_TRUE(shelf.HasBest());
        EXPECT_EQ(scoreIn(shelf, "best"), s.best);
    }
    // Nothing but the shelf's six entries.
    EXPECT_EQ(store.All().size(), 1u + ReplayShelf::kLastRuns);
    ReplayShelf shelf;
    shelf.store = &store;
    for (const char* text : {"RWRP damaged", "52575", "5g", "0x"}) {
        store.SetString("best", text);
        EXPECT_FALSE(shelf.ReadBest()) << text;
    }
    store.SetInt("best", 7);
    EXPECT_FALSE(shelf.ReadBest());
}

TEST(ReplayShelf, TheLeaderboardWatchesTheBestAndGivesTheGameBack) {
    RegisterGameClasses(Registry::Global());
    test::TempFolder dir("rollway-shelf-watch");
    auto run = [&](std::vector<std::string> args, const std::string& script) {
        args.insert(args.begin(), {"--headless", "--data-dir", dir.path().string()});
        std::istringstream in(script);
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(args, {in, out, err, false}), 0) << err.str();
        return out.str();
    };
    run({"--autopilot", "--seed", "3"}, "");
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "replays" / "best.rwr"));
    const std::string out = run({}, R"(pref set Coin int 4321
click LeaderboardButton
frames 10
click WatchBestButton
frames 240
dump
key Escape
frames 5
dump
)");
    const auto watching = out.substr(0, out.find('\n'));
    const auto back = out.substr(out.find('\n') + 1);
    // The best run plays, on the replay's own saved values.
    EXPECT_NE(watching.find("\"RunDisplay\":true"), std::string::npos) << watching;
    EXPECT_EQ(watching.find("\"Coin\":4321"), std::string::npos) << watching;
    // Escape hands back the game on its menu, with the player's own saved values.
    EXPECT_NE(back.find("\"MainMenu\":true"), std::string::npos) << back;
    EXPECT_NE(back.find("\"Coin\":4321"), std::string::npos) << back;
}

}  // namespace
}  // namespace rw
