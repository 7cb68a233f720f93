// Where the saved state lives on this machine, and how the game opens it.
//
// The web build will implement KeyValueStore on localStorage; KeyValueStore is the contract both
// builds keep, so nothing above this layer knows which one it has.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/store/KeyValueStore.h"

namespace rw {

// $XDG_DATA_HOME/rollway, or $HOME/.local/share/rollway when XDG_DATA_HOME is unset, empty or
// relative (the XDG rules say a relative one is to be ignored). Empty when neither is usable.
std::filesystem::path DefaultDataDir();

// Opens dataDir/prefs.db, creating the folder when needed. Never throws and never gives null:
// - a damaged file (not a database, corrupt, another schema, unreadable) is moved aside beside
//   it, with its -wal/-shm companions, as prefs.db.damaged-<UTC time>[-n], and the game starts
//   on an empty store in a fresh file;
// - a folder that cannot be created or written gives a MemoryStore, so this run still plays.
// Either way one error line says what happened.
std::unique_ptr<KeyValueStore> OpenPersistentStore(const std::filesystem::path& dataDir);

}  // namespace rw
