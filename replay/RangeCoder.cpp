/*
 * Packs bits into bytes with an adaptive binary range coder, and whole numbers on top of it. The
 * encoder narrows an interval, low_ and range_, for each bit and sends out its top bytes as they
 * settle; the decoder follows the same interval and tells each bit from where code_ falls in it.
 * Nothing in the bytes marks where a value ends, so the decoder must make the same calls in the
 * same order, with models that started out equal.
 */
#include "replay/RangeCoder.h"

namespace rw::replay {

namespace {

constexpr int kModelBits = 11;
constexpr std::uint32_t kTop = 1u << 24;
constexpr int kMoveBits = 5;

}  // namespace

void RangeEncoder::Encode(BitModel& model, int bit) {
    // p is the chance of a 0 in 2048ths. From 1024, a 0 raises it to 1056 and a 1 lowers it to
    // 992. The shift stops moving it at 31 and 2017, so a p that starts between them leaves both
    // parts of the range non-empty.
    const std::uint32_t bound = (range_ >> kModelBits) * model.p;
    if (bit == 0) {
        range_ = bound;
        model.p =
            static_cast<std::uint16_t>(model.p + (((1u << kModelBits) - model.p) >> kMoveBits));
    } else {
        low_ += bound;
        range_ -= bound;
        model.p = static_cast<std::uint16_t>(model.p - (model.p >> kMoveBits));
    }
    while (range_ < kTop) {
        range_ <<= 8;
        ShiftLow();
    }
}

void RangeEncoder::EncodeDirect(std::uint32_t value, int n) {
    // Highest bit first, each halving the range with no model, for values whose bits have no
    // pattern to learn.
    for (int i = n - 1; i >= 0; --i) {
        range_ >>= 1;
        if ((value >> i) & 1u) low_ += range_;
        while (range_ < kTop) {
            range_ <<= 8;
            ShiftLow();
        }
    }
}

void RangeEncoder::ShiftLow() {
    // A top byte of 0xFF can't be sent yet, since a later carry would turn it into 0x00 and raise
    // the byte before it. Such bytes are only counted in cacheSize_. With 0x12 cached and two 0xFF
    // waiting, a carry sends 0x13, 0x00, 0x00.
    if (low_ < 0xFF000000ULL || low_ >= (1ULL << 32)) {
        const auto carry = static_cast<std::uint8_t>(low_ >> 32);
        std::uint8_t temp = cache_;
        do {
            out_.push_back(static_cast<std::uint8_t>(temp + carry));
            temp = 0xFF;
        } while (--cacheSize_ != 0);
        cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++cacheSize_;
    low_ = (low_ & 0x00FFFFFFULL) << 8;
}

std::vector<std::uint8_t> RangeEncoder::Finish() {
    // Five shifts push out the cached byte and the four bytes still in low_.
    for (int i = 0; i < 5; ++i) ShiftLow();
    std::vector<std::uint8_t> out = std::move(out_);
    *this = RangeEncoder();
    return out;
}

RangeDecoder::RangeDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    // The encoder's first byte is always the empty cache.
    Next();
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | Next();
}

std::uint8_t RangeDecoder::Next() {
    if (at_ < bytes_.size()) return bytes_[at_++];
    // A few zeros past the end are the encoder's own flush; more means the bytes were cut short.
    if (++at_ > bytes_.size() + 4) overran_ = true;
    return 0;
}

int RangeDecoder::Decode(BitModel& model) {
    const std::uint32_t bound = (range_ >> kModelBits) * model.p;
    int bit;
    // code_ is kept relative to the bottom of the interval, so a 1 takes bound off it where the
    // encoder added bound to low_. The model must change exactly as it does in Encode, or every
    // later bit is read wrongly.
    if (code_ < bound) {
        range_ = bound;
        model.p =
            static_cast<std::uint16_t>(model.p + (((1u << kModelBits) - model.p) >> kMoveBits));
        bit = 0;
    } else {
        code_ -= bound;
        range_ -= bound;
        model.p = static_cast<std::uint16_t>(model.p - (model.p >> kMoveBits));
        bit = 1;
    }
    while (range_ < kTop) {
        range_ <<= 8;
        code_ = (code_ << 8) | Next();
    }
    return bit;
}

std::uint32_t RangeDecoder::DecodeDirect(int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        range_ >>= 1;
        std::uint32_t bit = 0;
        if (code_ >= range_) {
            code_ -= range_;
            bit = 1;
        }
        value = (value << 1) | bit;
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | Next();
        }
    }
    return value;
}

void IntModel::Encode(RangeEncoder& out, std::int64_t value) {
    out.Encode(zero_, value != 0);
    if (value == 0) return;
    out.Encode(sign_, value < 0);
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing.
    std::uint64_t magnitude = value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1
                                        : static_cast<std::uint64_t>(value);
    if (magnitude > 0xFFFFFFFFULL) magnitude = 0xFFFFFFFFULL;
    int bits = 0;
    while ((magnitude >> bits) > 1) ++bits;  // bits below the top one
    // The length goes out in unary, and the closing 0 is left out at kMaxBits, where Decode stops
    // by itself. For 13, binary 1101, bits is 3: three 1s and a 0, then the lower bits 1, 0, 1 in
    // slots 0, 1 and 3.
    for (int i = 0; i < bits; ++i) out.Encode(length_[i], 1);
    if (bits < kMaxBits) out.Encode(length_[bits], 0);
    for (int i = bits - 1; i >= 0; --i) {
        const int bit = static_cast<int>((magnitude >> i) & 1u);
        // The two bits just below the top one carry most of the shape; the rest go at even-ish
        // odds under one model per length.
        const int slot = i >= bits - 2 ? bits - 1 - i : 2 + (i == 0);
        out.Encode(mantissa_[bits][slot], bit);
    }
}

std::int64_t IntModel::Decode(RangeDecoder& in) {
    if (!in.Decode(zero_)) return 0;
    const bool negative = in.Decode(sign_) != 0;
    int bits = 0;
    while (bits < kMaxBits && in.Decode(length_[bits])) ++bits;
    // Starts from the top bit, which is never sent because a non-zero magnitude always has one.
    std::uint64_t magnitude = 1;
    for (int i = bits - 1; i >= 0; --i) {
        const int slot = i >= bits - 2 ? bits - 1 - i : 2 + (i == 0);
        magnitude = (magnitude << 1) | static_cast<std::uint64_t>(in.Decode(mantissa_[bits][slot]));
    }
    const auto v = static_cast<std::int64_t>(magnitude);
    return negative ? -v : v;
}

}  // namespace rw::replay
