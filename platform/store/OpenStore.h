// Where the saved state lives on this machine, and how the game opens it.
//
// The web build will implement KeyValueStore on localStorage; KeyValueStore is the contract both
// builds keep, so nothing above this layer knows which one it has.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/store/KeyValueStore.h"

namespace rw {

// $XDG_DATA_HOME/rollway, or $HOME/.local/share/rollway when XDG_DATA_HOME is unset, empty or
// relative (the XDG rules say a relative one is to be ignored). Empty when neither is usable.
std::filesystem::path DefaultDataDir();

struct GameStore {
    std::unique_ptr<KeyValueStore> store;  // null only when refused
    // Why this run may not use the folder and what to do about it, when another running game
    // holds it (its saves would overwrite this one's, and this one's its). Empty otherwise.
    std::string refusal;
};

// Opens dataDir/prefs.db for the one game that may use the folder, creating the folder when
// needed, and holds the folder (dataDir/rollway.lock) as long as the store lives. Never throws:
// - a folder another running game holds is refused, and nothing in it is touched;
// - a damaged file (not a database, corrupt, another schema) is moved aside beside it, with its
//   -wal/-shm companions, as prefs.db.damaged-<UTC time>[-n], and the game starts on an empty
//   store in a fresh file; a bad entry in a good file is dropped alone;
// - a file this user may read but not write is read, and this run's changes are kept in memory;
//   one it may not read (or a newer build's) is left as it is, and this run starts empty in
//   memory: a permission problem moves nothing aside;
// - a folder that cannot be created or written gives a MemoryStore, so this run still plays.
// Either way one error line says what happened.
GameStore OpenGameStore(const std::filesystem::path& dataDir);

// OpenGameStore for callers that cannot refuse to run: a refused folder gives a MemoryStore and
// an error line. Never null.
std::unique_ptr<KeyValueStore> OpenPersistentStore(const std::filesystem::path& dataDir);

}  // namespace rw
