/*
 * Pins down the text forms in which single values and key/value lists are stored, and the number
 * reading and writing next to them. A value is written as a kind letter, a colon and its payload,
 * such as "i:-5", "f:2.5" or "s:a", and must decode to the same kind and value. A list is a run of
 * length-prefixed texts, key then value. The tests share no state, and much of their weight is on
 * refusals: damaged input has to produce an error, not a partly read value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/Charconv.h"
#include "platform/store/StoredValueText.h"

namespace rw {
namespace {

// EXPECT_TRUE does not stop the test, so a failed decode falls back to the string "lost". The
// caller's comparison then fails too, instead of an empty optional being read.
StoredValue RoundTrip(const StoredValue& v) {
    std::string error;
    auto back = DecodeStoredValue(EncodeStoredValue(v), error);
    EXPECT_TRUE(back.has_value()) << error;
    return back.value_or(StoredValue{std::string("lost")});
}

TEST(StoredValueText, EachKindComesBackAsItself) {
    EXPECT_EQ(RoundTrip(std::int32_t{42}), StoredValue{std::int32_t{42}});
    // The minimum has no positive counterpart in 32 bits, so reading the digits first and negating
    // afterwards would overflow here.
    EXPECT_EQ(RoundTrip(std::numeric_limits<std::int32_t>::min()),
              StoredValue{std::numeric_limits<std::int32_t>::min()});
    EXPECT_EQ(RoundTrip(1.0f), StoredValue{1.0f});
    EXPECT_EQ(RoundTrip(0.1f), StoredValue{0.1f});
    EXPECT_EQ(RoundTrip(-3.4028235e38f), StoredValue{-3.4028235e38f});
    EXPECT_EQ(RoundTrip(std::string("")), StoredValue{std::string("")});
    // Only the first prefix counts: this encodes with "s:" in front, so the "i:" in the payload
    // must not turn it into an integer.
    EXPECT_EQ(RoundTrip(std::string("i:7 and ü")), StoredValue{std::string("i:7 and ü")});
    EXPECT_EQ(EncodeStoredValue(std::int32_t{-5}), "i:-5");
    EXPECT_EQ(EncodeStoredValue(2.5f), "f:2.5");
}

TEST(StoredValueText, DamagedTextIsRefusedWithAReason) {
    using namespace std::string_view_literals;
    // The sv suffix keeps embedded NULs. As a plain C string "i:5\0junk" would end after "i:5",
    // which is valid, and the case would test nothing.
    for (std::string_view bad : {""sv,       "7"sv,       "x:1"sv,          "i:"sv,
                                 "i: 5"sv,   "i:12abc"sv, "i:2147483648"sv, "f:"sv,
                                 "f:1.5x"sv, "f: 2"sv,    "42"sv,           "i:5\0junk"sv,
                                 "f:2\0"sv,  "i:+-5"sv,   "i:0x10"sv,       "f:nan"sv,
                                 "f:-inf"sv, "f:1e999"sv, "f:1e-999"sv,     "f:0x1p3"sv,
                                 "f:1.5 "sv}) {
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // non-empty check.
        std::string error;
        EXPECT_FALSE(DecodeStoredValue(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    EXPECT_EQ(DecodeStoredValue("f:1e+10", error), StoredValue{1e10f}) << error;
    EXPECT_EQ(DecodeStoredValue("s:a\0b"sv, error), StoredValue{std::string("a\0b"sv)});
    // The smallest subnormal float must survive, while "f:1e-999" above, too small for any float,
    // is refused.
    EXPECT_EQ(RoundTrip(std::numeric_limits<float>::denorm_min()),
              StoredValue{std::numeric_limits<float>::denorm_min()});
}

TEST(StoredValueText, BrowserEntriesSplitByTheirLengths) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        bool ok;
        std::vector<StoredEntryText> pairs;
    };
    // Each text is a decimal byte count, a colon and that many bytes. In "4:Coin4:i:12" the first
    // 4 covers "Coin" and the second covers "i:12", so colons in a value need no escaping.
    // "4:Coin9:i:12" fails because 9 bytes are promised and 4 remain. In "1:a3:s:x9" the trailing
    // 9 fails the call, yet the pair already read stays in the output.
    const Case cases[] = {
        {""sv, true, {}},
        {"4:Coin4:i:12"sv, true, {{"Coin", "i:12"}}},
        // A NUL or a separator-like byte inside a value stays inside it.
        {"1:a8:i:5\0junk1:b3:s::"sv, true, {{"a", "i:5\0junk"sv}, {"b", "s::"}}},
        {"0:2:s:"sv, true, {{"", "s:"}}},
        {"4:Coin9:i:12"sv, false, {}},
        {"4:Coin"sv, false, {}},
        {"1:a3:s:x9"sv, false, {{"a", "s:x"}}},
        {"-1:a"sv, false, {}},
        {"x:a1:b"sv, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<StoredEntryText> pairs;
        std::string error;
        EXPECT_EQ(SplitStoredEntries(c.text, pairs, error), c.ok) << c.text;
        EXPECT_EQ(pairs, c.pairs) << c.text;
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
}

TEST(Charconv, FloatsReadBackExactlyFromTheirShortestText) {
    for (float v : {0.0f, 1.0f, 0.1f, 1.5f, 3.14159274f, 1e-7f, 123456792.0f, -2.5f}) {
        char buf[32];
        // The returned pointer marks the end of the text, so the strings here are built from the
        // range and not from a terminator.
        char* end = FloatToChars(buf, buf + sizeof buf, v);
        float back = 0;
        auto r = FloatFromChars(buf, end, back);
        EXPECT_EQ(r.ec, std::errc()) << std::string(buf, end);
        EXPECT_EQ(r.ptr, end);
        EXPECT_EQ(back, v) << std::string(buf, end);
    }
    char buf[32];
    EXPECT_EQ(std::string(buf, FloatToChars(buf, buf + sizeof buf, 0.1f)), "0.1");
    EXPECT_EQ(std::string(buf, FloatToChars(buf, buf + sizeof buf, 2.0)), "2");
}

TEST(Charconv, ReadingRefusesWhatFromCharsRefuses) {
    // One variable goes through all the refused inputs, so the single check for 7 after the loop
    // shows that none of them wrote to it.
    float v = 7;
    for (const char* bad : {"", " 1", "+1", "abc"}) {
        auto r = FloatFromChars(bad, bad + std::char_traits<char>::length(bad), v);
        EXPECT_NE(r.ec, std::errc()) << bad;
    }
    EXPECT_EQ(v, 7);
    // Reading a prefix counts as success: the result points at the "x". A caller that needs the
    // whole text consumed has to compare that pointer with its end.
    const char* partly = "1.5x";
    auto r = FloatFromChars(partly, partly + 4, v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, partly + 3);
    EXPECT_EQ(v, 1.5f);
}

// Unlike FloatFromChars, ParseInteger and ParseReal accept one leading plus and must consume the
// whole text, so "5a" and "5 " are refused.
TEST(Charconv, OneStrictNumberGrammar) {
    struct Case {
        const char* text;
        std::errc integer;  // as an int
        std::errc real;     // as a float
    };
    constexpr std::errc ok{}, bad = std::errc::invalid_argument,
                              range = std::errc::result_out_of_range;
    // Syntax is judged before range: "1e39" is invalid as an integer because of the "e", but out
    // of range as a float, whose limit is near 3.4e38. "2147483648" is one past the int maximum
    // yet fine as a float. "0e999" is accepted because zero stays zero whatever the exponent.
    const Case cases[] = {
        {"5", ok, ok},
        {"-5", ok, ok},
        {"+5", ok, ok},
        {"007", ok, ok},
        {"1.5", bad, ok},
        {".5", bad, ok},
        {"5.", bad, ok},
        {"-1e3", bad, ok},
        {"2E-2", bad, ok},
        {"1e+3", bad, ok},
        {"", bad, bad},
        {"+", bad, bad},
        {"-", bad, bad},
        {".", bad, bad},
        {"+-5", bad, bad},
        {"--5", bad, bad},
        {"-+5", bad, bad},
        {" 5", bad, bad},
        {"5 ", bad, bad},
        {"5\t", bad, bad},
        {"1e", bad, bad},
        {"1e+", bad, bad},
        {"e5", bad, bad},
        {"1.2.3", bad, bad},
        {"1,5", bad, bad},
        {"0x10", bad, bad},
        {"0x1p3", bad, bad},
        {"nan", bad, bad},
        {"inf", bad, bad},
        {"-infinity", bad, bad},
        {"5a", bad, bad},
        {"１", bad, bad},
        {"2147483647", ok, ok},
        {"2147483648", range, ok},
        {"-2147483649", range, ok},
        {"1e39", bad, range},
        {"-1e39", bad, range},
        {"1e-60", bad, range},
        {"0e999", bad, ok},
        {"0.000", bad, ok},
    };
    for (const Case& c : cases) {
        // No case in the table parses to 42, so finding it afterwards shows that a refused parse
        // left the target untouched.
        int i = 42;
        float f = 42;
        EXPECT_EQ(ParseInteger(c.text, i), c.integer) << c.text;
        EXPECT_EQ(ParseReal(c.text, f), c.real) << c.text;
        if (c.integer != ok) {
            EXPECT_EQ(i, 42) << c.text << " leaves the integer alone";
        }
        if (c.real != ok) {
            EXPECT_EQ(f, 42) << c.text << " leaves the float alone";
        }
    }
    int i = 0;
    float f = 0;
    double d = 0;
    EXPECT_EQ(ParseInteger("+12", i), ok);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(ParseReal("-2.5e-1", f), ok);
    EXPECT_EQ(f, -0.25f);
    EXPECT_EQ(ParseReal("1e300", d), ok) << "a double holds what a float cannot";
    std::uint64_t u = 0;
    // For an unsigned target a minus sign is a syntax error, not a range error.
    EXPECT_EQ(ParseInteger("-1", u), bad);
    // The explicit length of 2 brings the NUL into the view; built from the pointer alone, the
    // view would be just "5" and would parse.
    EXPECT_EQ(ParseInteger(std::string_view("5\0", 2), i), bad) << "a NUL is a byte too";
}

}  // namespace
}  // namespace rw
