// The page's songs, made away from the page's one thread: a returning player's come from the
// page's cache (Cache Storage), kept under the version of the code that made them; the rest are
// made by a worker (its own small WebAssembly build of the song code) and put in the cache as
// they arrive. Either way the game's frames never wait for them: each song is handed in between
// two frames, as 16-bit interleaved stereo, and plays from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rw::websongs {

// Takes a song's samples (valid during the call only); false with why when they are not the
// song's (the wrong length, say): a cached copy is then dropped and the song made again.
using Arrived = std::function<bool(const char* name, const std::int16_t* pcm, std::size_t count,
                                   std::string& why)>;

// Starts fetching or making the named songs, in that order, and returns at once. The page names
// the worker and the songs' version (Module.songs); without them the songs stay silent, with an
// error in the log.
void Start(const std::vector<std::string>& names, Arrived arrived);

}  // namespace rw::websongs
