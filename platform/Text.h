// Small text helpers the platform's parts share: reading UTF-8 strictly, and quoting outside
// text in a message so it can neither break the line nor pass for the message's own words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rw {

// The length of the well-formed UTF-8 sequence that starts at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF, nothing cut short), or 0 when the byte there starts none.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t at);

// `text` in double quotes for a message: control bytes, '"' and '\' as \xNN, and with
// escapeNonAscii every byte from 0x7F up as well; cut after `limit` bytes with "...".
std::string QuotedForMessage(std::string_view text, std::size_t limit, bool escapeNonAscii);

}  // namespace rw
