/*
 * Validates single UTF-8 sequences by their lead and continuation bytes, and separately builds
 * quoted copies of text byte by byte, without regard to sequence boundaries.
 */
#include "platform/Text.h"

#include <cstdio>

namespace rw {

namespace {
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

// Needs at < s.size(), because the first byte is read unchecked; later bytes are read only once
// `left` shows they exist.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const std::size_t left = s.size() - at;
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    // C0 and C1 are left out: they could only encode values below 0x80, which take one byte.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && Continuation(b(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !Continuation(b(1)) || !Continuation(b(2))) return 0;
        if (c == 0xE0 && b(1) < 0xA0) return 0;  // overlong
        if (c == 0xED && b(1) > 0x9F) return 0;  // a surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !Continuation(b(1)) || !Continuation(b(2)) || !Continuation(b(3))) return 0;
        if (c == 0xF0 && b(1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && b(1) > 0x8F) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

std::string QuotedForMessage(std::string_view text, std::size_t limit, bool escapeNonAscii) {
    std::string out = "\"";
    for (std::size_t k = 0; k < text.size() && k < limit; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        const bool escape =
            c < 0x20 || c == 0x7F || c == '"' || c == '\\' || (escapeNonAscii && c >= 0x7F);
        if (escape) {
            char buf[8];
            // Writes four characters and a terminator, so buf has room; c is unsigned, so byte
            // 0xE9 prints as \xE9 without sign extension.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (text.size() > limit) out += "...";
    return out + "\"";
}

}  // namespace rw
