// The simulation's own maths against the C library: sweeps and random floats over the whole range
// (the largest error in ulps), the special values, and the float-to-integer conversions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/DetMath.h"
#include "platform/Random.h"

namespace rw {
namespace {

using Limits = std::numeric_limits<float>;

// Distance in representable floats (0 between +0 and -0; the signs of zeros are checked apart).
std::int64_t UlpDistance(float a, float b) {
    // Float bits are sign and magnitude, so a negative float maps to minus its magnitude.
    // Neighbours then differ by one straight across zero: the smallest positive and smallest
    // negative subnormals map to 1 and -1 and are 2 apart. Both zeros map to 0. The result is
    // 64-bit because the distance from the lowest to the highest float does not fit in 32 bits.
    auto ordered = [](float f) {
        const auto bits = std::bit_cast<std::int32_t>(f);
        return bits >= 0 ? std::int64_t{bits} : -std::int64_t{bits & 0x7fffffff};
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct Unary {
    const char* name;
    float (*ours)(float);
    float (*library)(float);
    double (*reference)(double);  // rounded once to float: the correctly rounded answer, nearly
};

// The parameter type picks the overload of the overloaded std functions: the Lib wrappers get the
// float version, the Ref wrappers the double one. Each wrapper also has a single signature, so its
// address can go straight into the table below.
float LibSin(float x) {
    return std::sin(x);
}
float LibCos(float x) {
    return std::cos(x);
}
float LibTan(float x) {
    return std::tan(x);
}
float LibExp(float x) {
    return std::exp(x);
}
double RefSin(double x) {
    return std::sin(x);
}
double RefCos(double x) {
    return std::cos(x);
}
double RefTan(double x) {
    return std::tan(x);
}
double RefExp(double x) {
    return std::exp(x);
}

const Unary kUnary[] = {{"sin", det::Sin, LibSin, RefSin},
                        {"cos", det::Cos, LibCos, RefCos},
                        {"tan", det::Tan, LibTan, RefTan},
                        {"exp", det::Exp, LibExp, RefExp}};

// A float with random bits, finite, within [-limit, limit].
float RandomFloat(Random& random, float limit) {
    // Draws again until a value fits. Random bits spread the values over the exponents, so tiny
    // magnitudes turn up as readily as huge ones, unlike an even draw over the interval. The limit
    // must be positive: with a negative or NaN limit the loop would not end.
    for (;;) {
        const float f = std::bit_cast<float>(random.NextU32());
        if (std::isfinite(f) && std::fabs(f) <= limit) return f;
    }
}

// Running tally, distances in ulps. worstAt belongs to worstLibrary, not to worstReference, and
// count includes inputs whose result was NaN.
struct Errors {
    std::int64_t worstLibrary = 0, worstReference = 0;
    float worstAt = 0;
    int offReference = 0, count = 0;
};

void Measure(const Unary& f, float x, Errors& e) {
    const float ours = f.ours(x);
    const float lib = f.library(x);
    const auto ref = static_cast<float>(f.reference(x));
    ++e.count;
    // A NaN has no place on the ulp scale, so it must be handled before UlpDistance. It is enough
    // that both sides agree on being NaN; such an input is counted but adds no error.
    if (std::isnan(lib) || std::isnan(ours)) {
        EXPECT_EQ(std::isnan(lib), std::isnan(ours)) << f.name << "(" << x << ")";
        return;
    }
    const std::int64_t dl = UlpDistance(ours, lib), dr = UlpDistance(ours, ref);
    // The comma keeps both assignments under the one if. The strict comparison means worstAt stays
    // at the first input that reached the worst error.
    if (dl > e.worstLibrary) e.worstLibrary = dl, e.worstAt = x;
    if (dr > e.worstReference) e.worstReference = dr;
    if (dr != 0) ++e.offReference;
}

TEST(DetMath, WithinAnUlpOfTheLibraryOverSweepsAndRandomFloats) {
    struct Range {
        float lo, hi;
        int steps;
    };
    for (const Unary& f : kUnary) {
        SCOPED_TRACE(f.name);
        // Exp needs its own ranges. Above about 88.7 it overflows and below about -104 it rounds
        // to zero, so its sweep covers -104 to 89 and the random draws are held to a magnitude of
        // 104. The other three take finite floats of any size.
        const bool exp = f.ours == det::Exp;
        // Even sweeps where the game turns things (angles of a few turns), then random bits:
        // the reduction of large angles and the exponential's whole range.
        const std::vector<Range> sweeps =
            exp ? std::vector<Range>{{-104, 89, 200001}, {-1, 1, 100001}}
                : std::vector<Range>{
                      {-20, 20, 200001}, {-1e-3f, 1e-3f, 20001}, {1e4f, 1e6f, 50001}};
        // A fresh tally for each function, so one function's errors cannot use up another's
        // allowance.
        Errors e;
        // Dividing by steps - 1 makes the last k give a fraction of exactly 1, so both ends are
        // included. For -20 to 20 in 200001 steps the points lie about 0.0002 apart.
        for (const Range& r : sweeps)
            for (int k = 0; k < r.steps; ++k)
                Measure(f, r.lo + (r.hi - r.lo) * (static_cast<float>(k) / (r.steps - 1)), e);
        Random random(11);
        for (int k = 0; k < 100000; ++k)
            Measure(f, RandomFloat(random, exp ? 104 : Limits::max()), e);
        // The bounds apply to the whole tally. For sin that is 200001 + 20001 + 50001 + 100000 =
        // 370003 inputs, so integer division allows 37 results that differ from the rounded
        // reference, and none of them by more than one ulp.
        EXPECT_LE(e.worstLibrary, 1) << "worst at " << e.worstAt;
        EXPECT_LE(e.worstReference, 1);
        // Nearly always the correctly rounded float itself.
        EXPECT_LE(e.offReference, e.count / 10000) << "of " << e.count;
        std::printf("%s: worst %lld ulp from the library, %d of %d not correctly rounded\n", f.name,
                    static_cast<long long>(e.worstLibrary), e.offReference, e.count);
    }
}

TEST(DetMath, SpecialValuesAsTheLibraryGivesThem) {
    const float specials[] = {0.0f,
                              -0.0f,
                              Limits::infinity(),
                              -Limits::infinity(),
                              Limits::quiet_NaN(),
                              Limits::denorm_min(),
                              -Limits::denorm_min(),
                              Limits::min(),
                              Limits::max(),
                              -Limits::max(),
                              1e-30f,
                              1.5707964f,   // pi/2 as a float
                              3.1415927f,   // pi
                              -4.712389f,   // -3 pi/2
                              6.2831855f,   // 2 pi
                              88.72283f,    // the last float exp does not overflow
                              88.72284f,    // the first that does
                              -87.33655f,   // exp's smallest normal result
                              -103.97208f,  // exp's smallest subnormal
                              -104.0f,
                              1e10f,
                              16777216.0f};
    // Each value goes through all four functions, including those chosen with just one of them in
    // mind.
    for (const Unary& f : kUnary)
        for (float x : specials) {
            // std::to_string prints six decimals, so 1e-30 and the subnormals are labelled
            // 0.000000 in a failure message.
            SCOPED_TRACE(std::string(f.name) + "(" + std::to_string(x) + ")");
            const float ours = f.ours(x), lib = f.library(x);
            EXPECT_EQ(std::isnan(ours), std::isnan(lib));
            if (std::isnan(lib)) continue;
            EXPECT_LE(UlpDistance(ours, lib), 1) << ours << " against " << lib;
            // UlpDistance sees no difference between the two zeros, so the sign needs its own
            // check: the sine of -0 has to stay -0.
            if (lib == 0) {
                EXPECT_EQ(std::signbit(ours), std::signbit(lib));
            }
            // Infinity sits one step above the largest float on the ulp scale, so the distance
            // check alone would accept one in place of the other.
            EXPECT_EQ(std::isinf(ours), std::isinf(lib));
        }
}

TEST(DetMath, Atan2WithinAnUlpAndWithTheLibrarysSpecialCases) {
    Errors e;
    // The two-argument counterpart of Measure, adding to the one tally that the specials, the
    // circle and the random pairs share. A failed ASSERT inside the lambda leaves the lambda, not
    // the test, so later pairs are still tried.
    auto check = [&](float y, float x) {
        const float ours = det::Atan2(y, x), lib = std::atan2(y, x);
        const auto ref =
            static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
        ++e.count;
        ASSERT_EQ(std::isnan(ours), std::isnan(lib)) << y << ", " << x;
        if (std::isnan(lib)) return;
        if (lib == 0) {
            ASSERT_EQ(std::signbit(ours), std::signbit(lib)) << y << ", " << x;
        }
        const std::int64_t dl = UlpDistance(ours, lib), dr = UlpDistance(ours, ref);
        if (dl > e.worstLibrary) e.worstLibrary = dl, e.worstAt = y;
        if (dr > e.worstReference) e.worstReference = dr;
        if (dr != 0) ++e.offReference;
    };
    const float specials[] = {0.0f,
                              -0.0f,
                              Limits::infinity(),
                              -Limits::infinity(),
                              Limits::quiet_NaN(),
                              Limits::denorm_min(),
                              -Limits::max(),
                              1.0f,
                              -1.0f,
                              0.41421357f,
                              2.4142137f,
                              1e-30f};
    // Each of the 12 values is paired with each, itself included: 144 pairs covering the zeros,
    // infinities and NaN in both positions.
    for (float y : specials)
        for (float x : specials) check(y, x);
    // Every direction round the circle, and lengths far apart.
    for (int k = 0; k <= 100000; ++k) {
        // Runs from -4 to 4, a span of 8 against the 6.28 of a full circle, so the directions
        // overlap on both sides of the cut at pi.
        const float a = -4.0f + 8.0f * static_cast<float>(k) / 100000;
        check(std::sin(a) * 3, std::cos(a) * 3);
    }
    Random random(5);
    // C++ does not fix which argument is evaluated first, so which draw becomes y and which x may
    // differ between compilers.
    for (int k = 0; k < 200000; ++k)
        check(RandomFloat(random, Limits::max()), RandomFloat(random, Limits::max()));
    // The tally holds 144 + 100001 + 200000 = 300145 pairs, which allows 30 results off the
    // rounded reference.
    EXPECT_LE(e.worstLibrary, 1) << "worst with y = " << e.worstAt;
    EXPECT_LE(e.worstReference, 1);
    EXPECT_LE(e.offReference, e.count / 10000) << "of " << e.count;
    std::printf("atan2: worst %lld ulp from the library, %d of %d not correctly rounded\n",
                static_cast<long long>(e.worstLibrary), e.offReference, e.count);
}

TEST(DetMath, NaNResultsHaveOneBitPattern) {
    // The positive quiet NaN with no payload. The checks compare bits because a NaN is unequal
    // even to itself, and because hardware and libraries may return NaNs that differ in sign or
    // payload.
    const float nan = std::bit_cast<float>(0x7fc00000u);
    const float inputs[] = {Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(),
                            -Limits::quiet_NaN(), std::bit_cast<float>(0x7fa00001u)};
    for (float x : inputs) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Sin(x)), std::bit_cast<std::uint32_t>(nan));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Cos(x)), std::bit_cast<std::uint32_t>(nan));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Tan(x)), std::bit_cast<std::uint32_t>(nan));
    }
    // The infinities are left out here because these functions have ordinary answers for them:
    // exp(-infinity) is 0 and atan2(infinity, 1) is pi/2.
    for (float x : {Limits::quiet_NaN(), -Limits::quiet_NaN(), std::bit_cast<float>(0x7fa00001u)}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Atan2(x, 1.0f)),
                  std::bit_cast<std::uint32_t>(nan));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Atan2(1.0f, x)),
                  std::bit_cast<std::uint32_t>(nan));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(det::Exp(x)), std::bit_cast<std::uint32_t>(nan));
    }
}

TEST(DetMath, FloatToIntegerClampsWhatACastLeavesUndefined) {
    // The expected results of the two conversions. TruncToInt32 cuts toward zero and FloorToInt64
    // rounds down, so -2.75 gives -2 and -3. Both clamp to the ends of their type and turn NaN
    // into 0.
    struct Case {
        float x;
        std::int32_t trunc;
        std::int64_t floor;
    };
    constexpr auto kI32 = std::numeric_limits<std::int32_t>();
    constexpr auto kI64 = std::numeric_limits<std::int64_t>();
    // The values around 2^31 clamp in the 32-bit result while the 64-bit one still holds them
    // exactly. At 2^63 the two signs differ: the negative value is the lowest int64 itself, the
    // positive one lies one past the highest and must clamp.
    const Case cases[] = {
        {0.0f, 0, 0},
        {-0.0f, 0, 0},
        {2.75f, 2, 2},
        {-2.75f, -2, -3},
        {-2.0f, -2, -2},
        {2147483520.0f, 2147483520, 2147483520},  // the largest float below 2^31
        {2147483648.0f, kI32.max(), 2147483648},
        {-2147483648.0f, kI32.min(), -2147483648},
        {-2147483904.0f, kI32.min(), -2147483904},
        {1e30f, kI32.max(), kI64.max()},
        {-1e30f, kI32.min(), kI64.min()},
        {Limits::infinity(), kI32.max(), kI64.max()},
        {-Limits::infinity(), kI32.min(), kI64.min()},
        {Limits::quiet_NaN(), 0, 0},
        {-9223372036854775808.0f, kI32.min(), kI64.min()},
        {9223372036854775808.0f, kI32.max(), kI64.max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(det::TruncToInt32(c.x), c.trunc);
        EXPECT_EQ(det::FloorToInt64(c.x), c.floor);
    }
}

// The simulation's folders and files, read as text: a C-library transcendental call there would
// make the desktop and the browser drift apart again.
TEST(DetMath, TheSimulationCallsNoLibraryTranscendental) {
    namespace fs = std::filesystem;
    // The directory iterators below throw when a folder is gone, so renaming one fails the test
    // until the list is updated. The platform folder is read at its top level only; of its
    // subfolders, just physics is searched.
    const fs::path root = ROLLWAY_SOURCE_DIR;
    std::vector<fs::path> files;
    for (const char* folder : {"run", "track", "pickups", "scoring", "replay", "platform/physics"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            files.push_back(entry.path());
    // The platform's own top level holds the scene, transforms, interpolation and time.
    for (const auto& entry : fs::directory_iterator(root / "platform"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // The scene's builders that place what the ball touches, and the autopilot, whose choices
    // are a run's inputs.
    for (const char* file : {"content/PickupTemplates.cpp", "content/TrackTemplates.cpp",
                             "content/GameScene.cpp", "app/Autopilot.cpp"})
        files.push_back(root / file);
    // Matches a name at the start of a line, after std::, or after a character that is not part of
    // a name, a member access or another scope. So std::sin( and powf ( are found, while det::Sin(
    // and curve.exp( are not. sqrt is not listed; IEEE 754 requires it to be correctly rounded.
    const std::regex call(
        R"((^|[^\w.>:]|std::)(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|exp|exp2|expm1|log|)"
        R"(log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma)[fl]?\s*\()");
    std::vector<std::string> found;
    for (const fs::path& file : files) {
        // Also drops the directories that the recursive walk returns along with the files.
        if (file.extension() != ".cpp" && file.extension() != ".h") continue;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Cuts a trailing comment so that prose mentioning sin(x) does not count. Without a
            // comment, find returns npos and substr keeps the whole line.
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, call))
                found.push_back(file.lexically_relative(root).string() + ":" +
                                std::to_string(number) + ": " + line);
        }
    }
    // The finds are collected first and shown together as path:line: text, so one run lists every
    // place to change.
    EXPECT_TRUE(found.empty()) << "use platform/DetMath.h there:\n"
                               << ::testing::PrintToString(found);
}

}  // namespace
}  // namespace rw
