// The game's one random generator (PCG32): the same seed gives the same run on every platform,
// since no standard-library distribution is involved.
#pragma once

#include <cstdint>

namespace rw {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();

    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive]; both ends can come up.
    float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

    // The whole state, so a recorded run can take up the sequence where it stood.
    struct State {
        std::uint64_t state = 0, inc = 0;
    };
    State state() const { return {state_, inc_}; }
    void SetState(State s) {
        state_ = s.state;
        inc_ = s.inc | 1u;
    }

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace rw
