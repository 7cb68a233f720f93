#include "platform/store/OpenStore.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteStore.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.db";
// SQLite's companions of a database file; a WAL left beside a fresh file would be replayed into
// it, so they always move with their file.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

fs::path WithSuffix(const fs::path& p, std::string_view suffix) {
    return fs::path(p.native() + std::string(suffix));
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(buf, n);
}

// A name beside `file` that neither it nor any companion of it takes yet.
fs::path AsideName(const fs::path& file) {
    const fs::path base = WithSuffix(file, ".damaged-" + UtcStamp());
    auto taken = [](const fs::path& p) {
        if (Exists(p)) return true;
        for (const char* c : kCompanions) {
            if (Exists(WithSuffix(p, c))) return true;
        }
        return false;
    };
    fs::path candidate = base;
    for (int n = 2; taken(candidate); ++n) {
        std::string suffix = "-";
        suffix += std::to_string(n);
        candidate = WithSuffix(base, suffix);
    }
    return candidate;
}

// Renames `file` and its companions to `aside`; never deletes. Empty on success, else why not.
std::string MoveAside(const fs::path& file, const fs::path& aside) {
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) return "could not move it to " + aside.string() + ": " + ec.message();
    for (const char* c : kCompanions) {
        const fs::path from = WithSuffix(file, c);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(aside, c), ec);
        if (ec) {
            return "moved it to " + aside.string() + " but could not move " + from.string() + ": " +
                   ec.message();
        }
    }
    return {};
}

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

std::unique_ptr<KeyValueStore> Open(const fs::path& dataDir) {
    if (dataDir.empty()) return InMemory(dataDir, "neither XDG_DATA_HOME nor HOME is set");

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return InMemory(dataDir, "cannot create it: " + ec.message());
    if (!fs::is_directory(dataDir, ec)) return InMemory(dataDir, "it is not a folder");

    const fs::path file = dataDir / kFileName;
    auto opened = SqliteStore::Open(file);
    if (opened.store) return std::move(opened.store);
    if (opened.failure != SqliteStore::Failure::Damaged) {
        return InMemory(dataDir, file.string() + ": " + opened.reason);
    }

    const fs::path aside = AsideName(file);
    if (std::string why = MoveAside(file, aside); !why.empty()) {
        return InMemory(dataDir, file.string() + " is damaged (" + opened.reason + ") and " + why);
    }
    auto fresh = SqliteStore::Open(file);
    if (!fresh.store) {
        return InMemory(dataDir, file.string() + " was damaged (" + opened.reason + "), kept as " +
                                     aside.string() +
                                     ", and a fresh file cannot be opened: " + fresh.reason);
    }
    log::Error("saved state: ", file.string(), " was damaged (", opened.reason, "); kept it as ",
               aside.string(), " and started on an empty store");
    return std::move(fresh.store);
}

}  // namespace

fs::path DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "rollway";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".local" / "share" / "rollway";
    return {};
}

std::unique_ptr<KeyValueStore> OpenPersistentStore(const fs::path& dataDir) {
    try {
        return Open(dataDir);
    } catch (const std::exception& e) {
        return InMemory(dataDir, e.what());
    } catch (...) {
        return InMemory(dataDir, "unexpected error");
    }
}

}  // namespace rw
