// The local provider's leaderboards: every player's best per leaderboard identifier and the top
// runs with their dates, in a SQLite file of their own (never the saved state's file or schema).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/GameServices.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rw {

// The file is in WAL mode with synchronous=NORMAL, like the saved state: each report is one
// transaction (the best and the runs change together or not at all), and a killed process loses
// at most the report in flight. Not thread-safe: the game thread owns it.
class LocalLeaderboard {
public:
    static constexpr const char* kFileName = "leaderboard.db";
    // Runs kept per leaderboard.
    static constexpr int kTopRuns = 100;

    // Opens dataDir/leaderboard.db, creating it when missing; an empty dataDir keeps everything in
    // memory. Never null:
    // - a damaged file (not a database, corrupt, another schema) is moved aside beside it as
    //   leaderboard.db.damaged-<UTC time>[-n], with its companions, and a fresh one is started;
    //   a move that a killed process left half-done is finished first;
    // - a file or folder that cannot be used (not readable or writable by this user, written by a
    //   newer build) is left as it is and this run keeps the leaderboard in memory, starting from
    //   the file's scores where it can read them.
    // Either way one error line says what happened.
    static std::unique_ptr<LocalLeaderboard> Open(const std::filesystem::path& dataDir);

    ~LocalLeaderboard();
    LocalLeaderboard(const LocalLeaderboard&) = delete;
    LocalLeaderboard& operator=(const LocalLeaderboard&) = delete;

    // Empty while the leaderboard lives in memory.
    const std::filesystem::path& file() const { return file_; }

    // Records a reported score: it becomes the player's best when higher, and one of the top runs
    // when it is above 0 and the player has no run of that very score there yet (the best
    // reported again at each sign-in is the same run, with its first date). False, with why, when
    // it could not be saved; nothing changes then.
    bool Report(const std::string& leaderboardId, const std::string& player, std::int64_t score,
                std::int64_t reportedAt, std::string& error);
    // The same for a hand-over of the run `run`: that run keeps one row, raised to its highest
    // score (and dated by it), however many times it is handed over. An empty run is as above.
    bool Report(const std::string& leaderboardId, const std::string& player, std::int64_t score,
                std::int64_t reportedAt, const std::string& run, std::string& error);

    // The name of the player this file belongs to (capped); empty until one is set.
    std::string ProfileName() const;
    // Names the profile; every row under its former name takes the new one (where the new name
    // has a best already, the higher stays). False, with why, when it could not be saved; nothing
    // changes then.
    bool SetProfileName(const std::string& name, std::string& error);

    // One leaderboard's rows; empty for an identifier nobody reported to. Names are capped as they
    // are read (PlayerName.h), and as a report keeps them: the file may hold longer ones.
    LeaderboardRows Read(const std::string& leaderboardId) const;
    // Every identifier that holds a score, in name order.
    std::vector<std::string> LeaderboardIds() const;

private:
    struct Opened;
    LocalLeaderboard() = default;
    static Opened OpenFile(const std::filesystem::path& file);
    // An in-memory leaderboard holding what a file of ours that cannot be written holds; null
    // when it cannot be read either.
    static std::unique_ptr<LocalLeaderboard> CopyToMemory(const std::filesystem::path& file);
    std::string Setup(bool inMemory, bool& damaged);
    std::string Prepare();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsertBest_ = nullptr;
    sqlite3_stmt* insertRun_ = nullptr;
    sqlite3_stmt* trimRuns_ = nullptr;
    sqlite3_stmt* selectBests_ = nullptr;
    sqlite3_stmt* selectRuns_ = nullptr;
    sqlite3_stmt* selectIds_ = nullptr;
    sqlite3_stmt* upsertRun_ = nullptr;
    sqlite3_stmt* selectProfile_ = nullptr;
    sqlite3_stmt* upsertProfile_ = nullptr;
    sqlite3_stmt* renameRuns_ = nullptr;
    sqlite3_stmt* renameBests_ = nullptr;
    sqlite3_stmt* dropBests_ = nullptr;
};

}  // namespace rw
