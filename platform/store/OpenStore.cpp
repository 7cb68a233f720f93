#include "platform/store/OpenStore.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/Log.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/SqliteFiles.h"
#include "platform/store/SqliteStore.h"

namespace rw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "prefs.db";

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

    const fs::path aside = DamagedAsideName(file);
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
