/*
 * Turns floating-point numbers into text and back. Where the standard library has floating-point
 * to_chars and from_chars they do the work; elsewhere snprintf and the strto functions stand in
 * behind the same signatures. ParseReal checks the whole text against a plain decimal grammar
 * before converting, so the accepted spellings do not depend on the library, and it writes its
 * result only on success. FormatGeneral and FormatFixed share Format, which answers "?" when the
 * text does not fit its buffer.
 */
#include "platform/Charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace rw {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

// The text is not null-terminated; the returned pointer marks its end. The error code is dropped,
// so the caller must provide enough room.
char* FloatToChars(char* first, char* last, float v) {
    return std::to_chars(first, last, v).ptr;
}
char* FloatToChars(char* first, char* last, double v) {
    return std::to_chars(first, last, v).ptr;
}
std::from_chars_result FloatFromChars(const char* first, const char* last, float& out) {
    return std::from_chars(first, last, out);
}

#else

namespace {

// Raises the precision until the text reads back as the same value, which finds the fewest digits:
// 0.25f fails as "0.2" and stops at "0.25". NaN never equals itself, so it runs through all the
// rounds and keeps the last text.
template <class F>
char* Shortest(char* first, char* last, F v, int mostDigits) {
    char buf[40];
    int n = 0;
    for (int digits = 1; digits <= mostDigits; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        F back = sizeof(F) == sizeof(float) ? static_cast<F>(std::strtof(buf, nullptr))
                                            : static_cast<F>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    // Text that does not fit is dropped whole: first comes back unchanged and nothing is written.
    if (n < 0 || n > last - first) n = 0;
    std::memcpy(first, buf, static_cast<std::size_t>(n));
    return first + n;
}

}  // namespace

char* FloatToChars(char* first, char* last, float v) {
    // Nine significant digits identify any float, and seventeen any double, so the loop ends on an
    // exact match for every finite value.
    return Shortest(first, last, v, 9);
}
char* FloatToChars(char* first, char* last, double v) {
    return Shortest(first, last, v, 17);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, float& out) {
    char buf[64];
    const auto size = static_cast<std::size_t>(last - first);
    // What strtof takes and from_chars does not: blanks, a sign of '+', hexadecimal.
    if (size == 0 || size >= sizeof buf || *first == '+' || *first == ' ' || *first == '\t' ||
        *first == '\n')
        return {first, std::errc::invalid_argument};
    // strtof needs a terminator, which the caller's range may lack; hence the copy, and the limit
    // of 63 characters.
    std::memcpy(buf, first, size);
    buf[size] = '\0';
    if (std::strpbrk(buf, "xX")) return {first, std::errc::invalid_argument};
    char* end = nullptr;
    // strtof sets errno on a range error but never clears it, so an old ERANGE would be mistaken
    // for a new one.
    errno = 0;
    const float v = std::strtof(buf, &end);
    if (end == buf) return {first, std::errc::invalid_argument};
    // As with from_chars, out stays untouched on an error, and the pointer still passes the
    // characters that were read.
    if (errno == ERANGE) return {first + (end - buf), std::errc::result_out_of_range};
    out = v;
    return {first + (end - buf), std::errc()};
}

#endif

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the run of digits at `at`.
std::size_t Digits(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && IsDigit(text[at + n])) ++n;
    return n;
}

// Takes an optional sign, digits with an optional point, and an optional exponent, and must use up
// the text. "5." and ".5" pass; ".", "1e" and "inf" do not.
bool IsRealText(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t whole = Digits(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = Digits(text, at + 1);
        at += 1 + fraction;
    }
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponent = Digits(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

// The underflow test looks only at digits before the exponent: "0e5" is a true zero, while
// "1e-400" has a 1 there and is reported as out of range.
template <class F>
std::errc ParseRealAs(std::string_view text, F& out) {
    if (!IsRealText(text)) return std::errc::invalid_argument;
    // from_chars refuses a leading plus. The grammar check has already ruled out empty text, so
    // front() is valid.
    if (text.front() == '+') text.remove_prefix(1);
    F value{};
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return result.ec;
    if (result.ptr != text.data() + text.size()) return std::errc::invalid_argument;
#else
    // The text is known to be plain decimal, so the C library reads it the same way (the
    // program never sets a locale, so its decimal point is '.').
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    if constexpr (sizeof(F) == sizeof(float))
        value = std::strtof(copy.c_str(), &end);
    else
        value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::errc::invalid_argument;
    if (errno == ERANGE) return std::errc::result_out_of_range;
#endif
    // The grammar admits no spelling of infinity or NaN, so a non-finite value here means
    // overflow.
    if (!std::isfinite(value)) return std::errc::result_out_of_range;
    // Underflow: a text with a non-zero digit that reads as zero.
    if (value == 0 && text.substr(0, text.find_first_of("eE")).find_first_of("123456789") !=
                          std::string_view::npos)
        return std::errc::result_out_of_range;
    out = value;
    return std::errc();
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// Fixed notation can outgrow the 64 characters: 1e100 needs 101 digits before the point and comes
// back as "?".
std::string Format(double v, std::chars_format format, int precision) {
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return result.ec == std::errc() ? std::string(buf, result.ptr) : std::string("?");
}
#else
// The C library's formatting; the program never sets a locale, but a decimal comma from one is
// put back to a point all the same.
std::string Format(double v, std::chars_format format, int precision) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, format == std::chars_format::fixed ? "%.*f" : "%.*g",
                          precision, v);
    // snprintf returns the length it wanted to write, so a value of the buffer's size or more
    // means the text was cut short.
    if (n < 0 || n >= static_cast<int>(sizeof buf)) return "?";
    std::string text(buf, static_cast<std::size_t>(n));
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}
#endif

}  // namespace

// Large values switch to an exponent: 1234.5 with two significant digits gives "1.2e+03".
std::string FormatGeneral(double v, int significant) {
    return Format(v, std::chars_format::general, significant);
}

// Trailing zeros are kept: 2.5 with two decimals gives "2.50".
std::string FormatFixed(double v, int decimals) {
    return Format(v, std::chars_format::fixed, decimals);
}

namespace detail {
// Checks the form only, not the range: "+7" passes however the number is stored later, while empty
// text or a lone sign fails.
bool IsIntegerText(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t digits = Digits(text, at);
    return digits > 0 && at + digits == text.size();
}
}  // namespace detail

std::errc ParseReal(std::string_view text, float& out) {
    return ParseRealAs(text, out);
}
std::errc ParseReal(std::string_view text, double& out) {
    return ParseRealAs(text, out);
}

// Any code other than success and out of range reads as "not a number".
const char* NumberErrorText(std::errc ec) {
    if (ec == std::errc::result_out_of_range) return "out of range";
    if (ec == std::errc()) return "a number";
    return "not a number";
}

}  // namespace rw
