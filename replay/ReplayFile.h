// The replay file: a small versioned binary form of a Journal. Little-endian throughout:
//
//   "RWRP", format version (u16), simulation version (u16), then the header values (the fixed
//   step, the generator's two states, the start's clocks, the saved values), the outcome (score,
//   coins, seconds), the counts of frames, fixed steps and operations, the state hashes, the
//   range-coded input stream (frame steps, fixed steps' steering and keys, operations), and a
//   CRC-32 of everything before it.
//
// The reader checks every count, range and the checksum, and refuses what does not fit with a
// sentence that says why; it never reads outside the bytes it was given.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "replay/Journal.h"

namespace rw::replay {

inline constexpr char kMagic[4] = {'R', 'W', 'R', 'P'};
// Bounds a reader holds a file to before it sets any memory aside: about eight hours of play.
inline constexpr std::uint32_t kMostFrames = 4'000'000;
inline constexpr std::uint32_t kMostFixedSteps = 1'500'000;
inline constexpr std::uint32_t kMostOperations = 200'000;
inline constexpr std::uint32_t kMostValues = 64;
inline constexpr int kMostFixedStepsPerFrame = 8;

std::vector<std::uint8_t> EncodeReplay(const Journal& journal);
// False with a reason when the bytes are not a whole, undamaged replay this build can play.
bool DecodeReplay(std::span<const std::uint8_t> bytes, Journal& journal, std::string& error);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace rw::replay
