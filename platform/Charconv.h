// Floating-point numbers to their shortest exact text and back. The standard's <charconv> does it
// with libstdc++ 11 and later; the web toolchain's libc++ has only the integer half, so there
// the C library stands in (the fewest significant digits that read back the same value).
#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>
#include <system_error>

namespace rw {

// Writes the shortest text that reads back as v; returns the end of what was written.
char* FloatToChars(char* first, char* last, float v);
char* FloatToChars(char* first, char* last, double v);
// As std::from_chars: no leading blanks or '+', the whole number or an error.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& out);
// At most `significant` significant digits, in the shorter of fixed and exponent notation ("%g");
// and exactly `decimals` decimals. Both always write '.' as the decimal point.
std::string FormatGeneral(double v, int significant);
std::string FormatFixed(double v, int decimals);

// The one grammar of every number the game reads from text (script, configuration, stored
// values): an optional sign ('+' or '-'), decimal digits and, for a real number, an optional
// fraction after '.' (".5" and "5." too) and an optional exponent ("1e-3"). Nothing else is part
// of it: no blanks around it, no second sign, no hexadecimal, no "inf" or "nan", no trailing
// bytes (a NUL included). The result: errc() with `out` set, invalid_argument for text outside
// the grammar, result_out_of_range for a number the type cannot hold (a real number that
// overflows or underflows to zero); `out` is left alone on failure.
namespace detail {
bool IsIntegerText(std::string_view text);
}  // namespace detail

template <std::integral T>
requires(!std::same_as<T, bool>) std::errc ParseInteger(std::string_view text, T& out) {
    if (!detail::IsIntegerText(text)) return std::errc::invalid_argument;
    if (text.front() == '+') text.remove_prefix(1);
    T value{};
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return result.ec;  // out of range, or '-' for an unsigned
    out = value;
    return std::errc();
}
std::errc ParseReal(std::string_view text, float& out);
std::errc ParseReal(std::string_view text, double& out);
// What a failed ParseInteger / ParseReal means, for messages: "not a number" or "out of range".
const char* NumberErrorText(std::errc ec);

}  // namespace rw
