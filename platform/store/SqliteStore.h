// The saved state on disk: one SQLite file, every write committed on its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/FolderLock.h"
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
// A change never waits for the file: while another program holds a lock on it, the change (and
// every one after it, in order) waits in memory and a writer thread of the store's own saves it
// once the file is free. One error line says so, the first time. Destroying the store (a clean
// exit) waits a bounded time for those changes, and names any it could not save.
//
// Reads come from an in-memory mirror loaded at open, so they never touch the disk.
// One thread owns a store (the writer thread touches only the file, never the mirror), and no two
// stores should have the same file open (OpenPersistentStore's folder lock sees to it).
class SqliteStore final : public KeyValueStore {
public:
    enum class Failure {
        // The file is there but is not a readable store of ours: not a database, corrupt, another
        // schema. The caller may move it aside and start a fresh one.
        Damaged,
        // The file could not be used but may be fine (not readable or writable by this user, a
        // newer schema, out of memory): leave it alone.
        Unavailable,
    };

    struct OpenResult {
        std::unique_ptr<SqliteStore> store;  // null when the open failed
        Failure failure = Failure::Unavailable;
        std::string reason;  // why it failed, for the log
        // The file could be read but not written: what it holds is worth reading (ReadEntries).
        bool readable = false;
    };

    // Opens the file, creating it (not its folder) when missing. Never throws. Logs only the
    // entries it drops (one line each, naming the key); the caller says what else happened.
    static OpenResult Open(const std::filesystem::path& file);

    // Reads the entries of a file that cannot be written into `into`, checking it as Open does and
    // changing nothing. Empty on success, else why not.
    static std::string ReadEntries(const std::filesystem::path& file, MemoryStore& into);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    const std::filesystem::path& file() const { return file_; }
    // Keeps the data folder's lock for as long as the store lives.
    void HoldLock(FolderLock lock) { lock_ = std::move(lock); }

    std::optional<StoredValue> Read(std::string_view key) const override;
    // A write that cannot be saved (disk full, I/O error) is logged at error level; the value
    // still takes effect for the rest of this run.
    void Write(std::string_view key, const StoredValue& value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<StoredEntry> All() const override;

    // Changes that wait for the file to be free, for tests and the benchmark.
    std::size_t Waiting() const;

private:
    enum class ChangeKind { Write, Delete, DeleteAll };
    struct ChangeView {
        ChangeKind kind;
        std::string_view key;
        const StoredValue* value;  // for Write
    };
    struct Change {
        ChangeKind kind;
        std::string key;
        StoredValue value;
        ChangeView View() const { return {kind, key, &value}; }
    };

    explicit SqliteStore(std::filesystem::path file);
    std::string Setup(Failure& failure, bool& newer);
    void Save(ChangeView change);
    int Apply(ChangeView change);
    void Writer();
    void ReportWriterFailures();
    void Report(int rc, std::string_view what, std::string_view key);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    MemoryStore mirror_;
    FolderLock lock_;

    // The changes waiting for the file, oldest first. While any wait, the writer thread alone
    // uses db_; while none do, the owning thread alone does.
    mutable std::mutex waitingMutex_;
    std::condition_variable wake_;
    std::deque<Change> waiting_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point stopBy_;
    // What the writer thread could not save for a reason other than a lock, for the owning
    // thread to log (the log belongs to that thread).
    std::vector<std::string> writerFailures_;
    std::thread writer_;
    bool reportedLocked_ = false;
};

}  // namespace rw
