// The saved state on disk: one SQLite file, every write committed on its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/KeyValueStore.h"
#include "platform/store/MemoryStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rw {

// Durability: the file is in WAL mode with synchronous=NORMAL and each Write/DeleteKey/DeleteAll
// is its own autocommitted transaction. A commit is complete once SQLite has written its WAL frame
// into the OS, so a process killed at any moment (crash, task kill, OOM) loses at most the write
// in flight, and the next open replays or drops the WAL tail and reads a consistent file. A power
// cut may lose the last few commits (NORMAL skips the fsync per commit), but still leaves a
// consistent file; the game only promises to survive its process being killed.
//
// Reads come from an in-memory mirror loaded at open, so they never touch the disk.
// Not thread-safe: one thread owns a store, and no two stores should have the same file open.
class SqliteStore final : public KeyValueStore {
public:
    enum class Failure {
        // The file is there but is not a readable store of ours: not a database, corrupt, another
        // schema, unreadable. The caller may move it aside and start a fresh one.
        Damaged,
        // The file could not be used but may be fine (folder or file not writable, a newer
        // schema, out of memory): leave it alone.
        Unavailable,
    };

    struct OpenResult {
        std::unique_ptr<SqliteStore> store;  // null when the open failed
        Failure failure = Failure::Unavailable;
        std::string reason;  // why it failed, for the log
    };

    // Opens the file, creating it (not its folder) when missing. Never throws; logs nothing, so
    // the caller decides what one line to say.
    static OpenResult Open(const std::filesystem::path& file);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    std::optional<StoredValue> Read(std::string_view key) const override;
    // A write that cannot be saved (disk full, I/O error) is logged at error level; the value
    // still takes effect for the rest of this run.
    void Write(std::string_view key, const StoredValue& value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<StoredEntry> All() const override;

private:
    explicit SqliteStore(std::filesystem::path file);
    std::string Setup(Failure& failure);
    std::string LoadMirror();
    void Report(int rc, std::string_view what, std::string_view key);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    MemoryStore mirror_;
};

}  // namespace rw
