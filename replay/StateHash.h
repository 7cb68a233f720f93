// A 32-bit digest of the simulation's state: the ball controller's run, jump, steering and
// power-up state and the ball's place, the score's counters, the run's coins, the track's length
// and the generator's state. What only shows (spin, colours, the screens) stays out.
#pragma once

#include <cstdint>

namespace rw {
class Engine;
}

namespace rw::replay {

std::uint32_t HashRunState(Engine& engine);

}  // namespace rw::replay
