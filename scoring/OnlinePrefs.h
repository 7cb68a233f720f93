// The online provider's account and waiting runs in the game's saved state, under the game's keys
// and read through its checked reads.
#pragma once

#include <memory>

#include "platform/services/OnlineSavedState.h"

namespace rw {

class KeyValueStore;

// The store must outlive what this returns (both belong to the launch).
std::unique_ptr<OnlineSavedState> MakeOnlinePrefs(KeyValueStore& store);

}  // namespace rw
