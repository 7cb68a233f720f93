// The simulation's state at each whole second of game time, one line a second with every number
// as its bits: two builds whose lines agree ran the same simulation, and the first line that
// differs says when they parted. The cross-build test (tests/crossbuild/) compares the desktop's
// lines with those of the headless runner built for Node.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace rw {

class Engine;

class StateTrace {
public:
    // After each engine frame: the line of every whole second the game clock has passed.
    void AfterFrame(Engine& engine, std::ostream& out);

    // The state now: the ball, the track, the score, the wallet, the random generator, and a
    // hash of every object's world pose.
    static std::string Line(Engine& engine);

private:
    std::int64_t nextSecond_ = 1;
};

}  // namespace rw
