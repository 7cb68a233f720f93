// WATCH on the desktop: a fetched replay is watched in a window of its own, by a second rollway
// (--replay), so the watch mode's saved values never meet the player's.
#pragma once

#include <functional>
#include <string>

namespace rw {

// Keeps the replay as `folder`/watched.rwreplay (the system's temporary folder when `folder` is
// empty; each watch replaces the last) and starts `program` --replay on it, without a shell.
std::function<void(std::string replay)> WatchInAWindow(std::string program, std::string folder);

}  // namespace rw
