/*
 * Tries to keep the saved state in a database file and steps down to a memory store when the disk
 * cannot be used, so the store is null only when another game holds the folder. Open works in a
 * fixed order: the folder, its lock, a move left unfinished by an earlier run, then the database.
 * OpenGameStore turns exceptions into the same fallback, and OpenPersistentStore does so with a
 * refusal. A store that writes to the file takes the folder lock with it.
 */
#include "platform/store/OpenStore.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/store/FolderLock.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteFiles.h"
#include "platform/store/SqliteStore.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.db";

// Logs the reason itself, so callers return its result without an error line of their own.
std::unique_ptr<KeyValueStore> InMemory(const fs::path& dataDir, std::string_view why) {
    if (dataDir.empty()) {
        log::Error("saved state: no data folder (", why,
                   "); this run keeps it in memory only and loses it on exit");
    } else {
        log::Error("saved state: cannot keep it in folder ", dataDir.string(), " (", why,
                   "); this run keeps it in memory only and loses it on exit");
    }
    return std::make_unique<MemoryStore>();
}

// A file that is fine but cannot be written: what it holds is this run's start, and what this run
// changes stays in memory. The file is left exactly as it is.
std::unique_ptr<KeyValueStore> ReadOnly(const fs::path& file, std::string_view why) {
    auto store = std::make_unique<MemoryStore>();
    if (std::string unread = SqliteStore::ReadEntries(file, *store); !unread.empty()) {
        log::Error("saved state: ", file.string(), " cannot be written (", why, ") nor read (",
                   unread, "); left it as it is, and this run keeps its changes in memory only");
    } else {
        log::Error("saved state: ", file.string(), " cannot be written (", why, "); read ",
                   store->size(),
                   " entries from it, left it as it is, and this run keeps its changes in memory "
                   "only");
    }
    return store;
}

GameStore Open(const fs::path& dataDir) {
    if (dataDir.empty()) return {InMemory(dataDir, "neither XDG_DATA_HOME nor HOME is set"), {}};

    std::error_code ec;
    // An existing folder makes this return false with no error, so only ec tells a failure.
    fs::create_directories(dataDir, ec);
    if (ec) return {InMemory(dataDir, "cannot create it: " + ec.message()), {}};
    if (!fs::is_directory(dataDir, ec)) return {InMemory(dataDir, "it is not a folder"), {}};

    // Before anything is read: a second game would load the wallet the first one is changing and
    // write its own totals over it.
    FolderLock::Outcome outcome;
    std::string lockWhy;
    // Returns that do not pass the lock to HoldLock let it go as this local dies; those runs write
    // nothing more to the folder.
    FolderLock lock = FolderLock::Acquire(dataDir, outcome, lockWhy);
    if (outcome == FolderLock::Outcome::InUse) {
        return {nullptr, "the data folder " + dataDir.string() + " is in use by " + lockWhy +
                             "; quit that game first, or start this one with --data-dir naming "
                             "another folder (or --no-save)"};
    }
    // Unavailable: a folder without locks or one this user cannot write. The open below finds
    // out which, and a folder nothing can be saved in has nothing to guard.

    const fs::path file = dataDir / kFileName;
    fs::path finished;
    // Has to come before the open: companions move first, so a stopped move can leave prefs.db
    // without its -wal. `finished` stays empty when there was no move to complete.
    if (std::string why = FinishMoveAside(file, finished); !why.empty()) {
        return {InMemory(dataDir, "a damaged " + file.string() +
                                      " was being moved aside, and the rest " + why),
                {}};
    }
    if (!finished.empty()) {
        log::Error("saved state: ", file.string(),
                   " was damaged and being moved aside when the game was stopped; kept it as ",
                   finished.string(), " and started on an empty store");
    }

    auto opened = SqliteStore::Open(file);
    if (opened.store) {
        // InUse has already returned, so a lock not held here means Unavailable and lockWhy says
        // why. The run still saves to the file.
        if (!lock.held()) {
            log::Error("saved state: ", lockWhy,
                       "; a second game started on this folder would not be stopped");
        }
        opened.store->HoldLock(std::move(lock));
        return {std::move(opened.store), {}};
    }
    // Only damage may move the file. For other failures it stays in place, and `readable` decides
    // whether this run starts from its entries or empty.
    if (opened.failure != SqliteStore::Failure::Damaged) {
        if (opened.readable) return {ReadOnly(file, opened.reason), {}};
        return {InMemory(dataDir, file.string() + ": " + opened.reason), {}};
    }

    const fs::path aside = DamagedAsideName(file);
    if (std::string why = MoveAside(file, aside); !why.empty()) {
        return {InMemory(dataDir, file.string() + " is damaged (" + opened.reason + ") and " + why),
                {}};
    }
    // The name is free now, so this starts a new database. A second failure of whatever kind ends
    // in memory, with no further move.
    auto fresh = SqliteStore::Open(file);
    if (!fresh.store) {
        return {InMemory(dataDir, file.string() + " was damaged (" + opened.reason + "), kept as " +
                                      aside.string() +
                                      ", and a fresh file cannot be opened: " + fresh.reason),
                {}};
    }
    log::Error("saved state: ", file.string(), " was damaged (", opened.reason, "); kept it as ",
               aside.string(), " and started on an empty store");
    fresh.store->HoldLock(std::move(lock));
    return {std::move(fresh.store), {}};
}

}  // namespace

GameStore OpenGameStore(const fs::path& dataDir) {
    // The lock is a local in Open, so an exception releases it before the fallback is built.
    try {
        return Open(dataDir);
    } catch (const std::exception& e) {
        return {InMemory(dataDir, e.what()), {}};
    } catch (...) {
        return {InMemory(dataDir, "unexpected error"), {}};
    }
}

std::unique_ptr<KeyValueStore> OpenPersistentStore(const fs::path& dataDir) {
    GameStore opened = OpenGameStore(dataDir);
    // A null store comes only with a refusal, which has not been logged yet.
    if (opened.store) return std::move(opened.store);
    log::Error("saved state: ", opened.refusal, "; this run keeps it in memory only");
    return std::make_unique<MemoryStore>();
}

}  // namespace rw
