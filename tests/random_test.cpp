#include <gtest/gtest.h>

#include <map>

#include "platform/Random.h"

namespace rw {
namespace {

TEST(Random, IntegerRangeExcludesItsTopAndCoversTheRest) {
    Random r(42);
    std::map<int, int> seen;
    for (int k = 0; k < 30000; ++k) ++seen[r.Range(1, 4)];
    ASSERT_EQ(seen.size(), 3u);
    for (auto [value, count] : seen) {
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 3);
        EXPECT_NEAR(count, 10000, 400);
    }
    EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its bottom";
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(Random, FloatRangeReachesBothEnds) {
    Random r(1);
    float lo = 1, hi = 0;
    for (int k = 0; k < 200000; ++k) {
        float v = r.Value();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1 - 1e-4f);
}

TEST(Random, SameSeedSameSequence) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int k = 0; k < 100; ++k) {
        int x = a.Range(0, 1000);
        EXPECT_EQ(x, b.Range(0, 1000));
        differs |= x != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace rw
