// An adaptive binary range coder (the LZMA kind): each decision is coded under a probability that
// learns from the decisions before it, so what a run repeats (the same frame step, a slider at
// rest) costs a small fraction of a bit. Integer arithmetic only: every build codes alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rw::replay {

// The chance that the next decision is 0, in 1/2048ths, learning as decisions come.
struct BitModel {
    std::uint16_t p = 1024;
};

class RangeEncoder {
public:
    void Encode(BitModel& model, int bit);
    // n raw bits (n <= 32), high bit first, at even odds.
    void EncodeDirect(std::uint32_t value, int n);
    // Flushes and hands over the bytes; the encoder starts afresh.
    std::vector<std::uint8_t> Finish();

private:
    void ShiftLow();

    std::uint64_t low_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint8_t cache_ = 0;
    std::uint64_t cacheSize_ = 1;
    std::vector<std::uint8_t> out_;
};

// Reads what RangeEncoder wrote. Past the end of its bytes it reads zeros and says so
// (overran()), so damaged input gives wrong decisions, never a read out of bounds.
class RangeDecoder {
public:
    explicit RangeDecoder(std::span<const std::uint8_t> bytes);
    int Decode(BitModel& model);
    std::uint32_t DecodeDirect(int n);
    // Read more bytes than there were.
    bool overran() const { return overran_; }

private:
    std::uint8_t Next();

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::uint32_t range_ = 0xFFFFFFFFu;
    std::uint32_t code_ = 0;
    bool overran_ = false;
};

// A signed whole number, small ones cheap: zero or not, the sign, the bit length in unary and
// the bits below the top one, each under models of its own.
class IntModel {
public:
    static constexpr int kMaxBits = 32;
    void Encode(RangeEncoder& out, std::int64_t value);
    std::int64_t Decode(RangeDecoder& in);

private:
    BitModel zero_, sign_;
    BitModel length_[kMaxBits + 1];
    BitModel mantissa_[kMaxBits + 1][4];
};

}  // namespace rw::replay
