// Floating-point numbers to their shortest exact text and back. The standard's <charconv> does it
// with libstdc++ 11 and later; the web toolchain's libc++ has only the integer half, so there
// the C library stands in (the fewest significant digits that read back the same value).
#pragma once

#include <charconv>
#include <string>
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

}  // namespace rw
