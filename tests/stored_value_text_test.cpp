#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Charconv.h"
#include "platform/store/StoredValueText.h"

namespace rw {
namespace {

StoredValue RoundTrip(const StoredValue& v) {
    std::string error;
    auto back = DecodeStoredValue(EncodeStoredValue(v), error);
    EXPECT_TRUE(back.has_value()) << error;
    return back.value_or(StoredValue{std::string("lost")});
}

TEST(StoredValueText, EachKindComesBackAsItself) {
    EXPECT_EQ(RoundTrip(std::int32_t{42}), StoredValue{std::int32_t{42}});
    EXPECT_EQ(RoundTrip(std::numeric_limits<std::int32_t>::min()),
              StoredValue{std::numeric_limits<std::int32_t>::min()});
    EXPECT_EQ(RoundTrip(1.0f), StoredValue{1.0f});
    EXPECT_EQ(RoundTrip(0.1f), StoredValue{0.1f});
    EXPECT_EQ(RoundTrip(-3.4028235e38f), StoredValue{-3.4028235e38f});
    EXPECT_EQ(RoundTrip(std::string("")), StoredValue{std::string("")});
    EXPECT_EQ(RoundTrip(std::string("i:7 and ü")), StoredValue{std::string("i:7 and ü")});
    EXPECT_EQ(EncodeStoredValue(std::int32_t{-5}), "i:-5");
    EXPECT_EQ(EncodeStoredValue(2.5f), "f:2.5");
}

TEST(StoredValueText, DamagedTextIsRefusedWithAReason) {
    for (const char* bad :
         {"", "7", "x:1", "i:", "i: 5", "i:12abc", "i:2147483648", "f:", "f:1.5x", "f: 2", "42"}) {
        std::string error;
        EXPECT_FALSE(DecodeStoredValue(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(Charconv, FloatsReadBackExactlyFromTheirShortestText) {
    for (float v : {0.0f, 1.0f, 0.1f, 1.5f, 3.14159274f, 1e-7f, 123456792.0f, -2.5f}) {
        char buf[32];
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
    float v = 7;
    for (const char* bad : {"", " 1", "+1", "abc"}) {
        auto r = FloatFromChars(bad, bad + std::char_traits<char>::length(bad), v);
        EXPECT_NE(r.ec, std::errc()) << bad;
    }
    EXPECT_EQ(v, 7);
    const char* partly = "1.5x";
    auto r = FloatFromChars(partly, partly + 4, v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr, partly + 3);
    EXPECT_EQ(v, 1.5f);
}

}  // namespace
}  // namespace rw
