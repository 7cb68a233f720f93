#include "platform/DetMath.h"

#include <cmath>
#include <limits>

#include "platform/Bits.h"

// Everything below assumes each operation rounds once to its own type: no x87 extended
// precision, no fast-math reassociation. Contraction into fused multiply-adds is switched off for
// the whole simulation in CMakeLists.txt.
#if defined(__FAST_MATH__)
#error "the simulation must not be built with -ffast-math: its results would differ by build"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "the simulation needs float and double evaluated in their own precision (SSE2, not x87)"
#endif

namespace rw::det {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr double kPi = 3.141592653589793116;
constexpr double kHalfPi = 1.570796326794896558;
constexpr double kQuarterPi = 0.785398163397448279;

// The bits of 2/pi after the binary point, 32 to a word: enough for the largest float.
constexpr std::uint32_t kTwoOverPi[] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
                                        0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a, 0x424dd2e0};

// 1 / k! for k = 0 to 13, each rounded once by the compiler.
constexpr double kInverseFactorials[] = {1.0,
                                         1.0,
                                         1.0 / 2,
                                         1.0 / 6,
                                         1.0 / 24,
                                         1.0 / 120,
                                         1.0 / 720,
                                         1.0 / 5040,
                                         1.0 / 40320,
                                         1.0 / 362880,
                                         1.0 / 3628800,
                                         1.0 / 39916800,
                                         1.0 / 479001600,
                                         1.0 / 6227020800.0};

float QuietNaN() {
    return std::numeric_limits<float>::quiet_NaN();
}

// |x| = quarter turns * pi/2 + r with r in [-pi/4, pi/4], for a finite |x| >= pi/4. The product
// with 2/pi is taken in integers (Payne and Hanek's method), so no cancellation loses bits even
// for the largest floats: only the bits of 2/pi that reach the fraction and the two bits of the
// quarter count are multiplied.
double Reduce(float ax, unsigned& quarter) {
    const std::uint32_t bits = BitCast<std::uint32_t>(ax);
    const std::uint64_t m = (bits & 0x7fffffu) | 0x800000u;  // ax >= pi/4: never subnormal
    const int e = static_cast<int>(bits >> 23) - 150;        // ax = m * 2^e
    // Bit i of 2/pi (counted from 1 after the point) adds m * 2^(e - i): a multiple of 4, which
    // no quarter count needs, for every i <= e - 2.
    const int first = e - 1 > 1 ? e - 1 : 1;
    const int word = (first - 1) / 32, shift = (first - 1) % 32;
    U128 window = (U128{kTwoOverPi[word]} << 96) | (U128{kTwoOverPi[word + 1]} << 64) |
                  (U128{kTwoOverPi[word + 2]} << 32) | U128{kTwoOverPi[word + 3]};
    const U128 twoOverPi96 = (window << shift) >> 32;  // 96 bits from bit `first`
    const U128 product = twoOverPi96 * m;              // at most 120 bits
    // x * 2/pi mod 4 in fixed point: 2 bits of quarters, 62 of fraction.
    const auto fixed = static_cast<std::uint64_t>(product >> (first + 33 - e));
    constexpr std::uint64_t kOne = std::uint64_t{1} << 62;
    quarter = static_cast<unsigned>(fixed >> 62);
    std::int64_t fraction = static_cast<std::int64_t>(fixed & (kOne - 1));
    if (fraction >= static_cast<std::int64_t>(kOne / 2)) {
        fraction -= static_cast<std::int64_t>(kOne);
        quarter = (quarter + 1) & 3u;
    }
    return static_cast<double>(fraction) * 0x1p-62 * kHalfPi;
}

// Taylor series on [-pi/4, pi/4]; the first term left out is below 1e-16 of the result.
double SinPoly(double r) {
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;
    p = p * r2 + 1.0 / 6227020800.0;
    p = p * r2 - 1.0 / 39916800.0;
    p = p * r2 + 1.0 / 362880.0;
    p = p * r2 - 1.0 / 5040.0;
    p = p * r2 + 1.0 / 120.0;
    p = p * r2 - 1.0 / 6.0;
    return r + r * r2 * p;
}

double CosPoly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 20922789888000.0;
    p = p * r2 - 1.0 / 87178291200.0;
    p = p * r2 + 1.0 / 479001600.0;
    p = p * r2 - 1.0 / 3628800.0;
    p = p * r2 + 1.0 / 40320.0;
    p = p * r2 - 1.0 / 720.0;
    p = p * r2 + 1.0 / 24.0;
    p = p * r2 - 0.5;
    return 1.0 + r2 * p;
}

// sin and cos of x as the reduced angle and its quarter turns; sign is applied by the caller.
void SinCosParts(float x, double& s, double& c) {
    const float ax = std::fabs(x);
    double r = ax;
    unsigned quarter = 0;
    if (ax >= static_cast<float>(kQuarterPi)) r = Reduce(ax, quarter);
    const double sr = SinPoly(r), cr = CosPoly(r);
    switch (quarter) {
        case 0:
            s = sr, c = cr;
            break;
        case 1:
            s = cr, c = -sr;
            break;
        case 2:
            s = -sr, c = -cr;
            break;
        default:
            s = -cr, c = sr;
            break;
    }
    if (std::signbit(x)) s = -s;
}

// atan(t) for t >= 0.
double AtanNonNegative(double t) {
    const bool inverted = t > 1;
    if (inverted) t = 1 / t;
    // Past tan(pi/8), turn back by pi/4: atan(t) = pi/4 + atan((t - 1) / (t + 1)).
    const bool turned = t > 0.41421356237309503;
    if (turned) t = (t - 1) / (t + 1);
    // Halve the angle once more, so the series needs few terms: |u| <= tan(pi/16).
    const double u = t / (1 + std::sqrt(1 + t * t));
    const double u2 = u * u;
    // atan(u) = u (1 - u^2/3 + u^4/5 - ...), to u^23.
    double p = 1.0 / 23;
    for (int k = 21; k >= 1; k -= 2) p = 1.0 / k - p * u2;
    double a = 2 * u * p;
    if (turned) a += kQuarterPi;
    if (inverted) a = kHalfPi - a;
    return a;
}

}  // namespace

float Sin(float x) {
    if (!std::isfinite(x)) return QuietNaN();
    double s, c;
    SinCosParts(x, s, c);
    return static_cast<float>(s);
}

float Cos(float x) {
    if (!std::isfinite(x)) return QuietNaN();
    double s, c;
    SinCosParts(x, s, c);
    return static_cast<float>(c);
}

float Tan(float x) {
    if (!std::isfinite(x)) return QuietNaN();
    double s, c;
    SinCosParts(x, s, c);
    return static_cast<float>(s / c);
}

float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return QuietNaN();
    const bool negativeY = std::signbit(y);
    auto signed_ = [&](double a) { return static_cast<float>(negativeY ? -a : a); };
    if (y == 0) return std::signbit(x) ? signed_(kPi) : y;
    if (std::isinf(y)) {
        if (std::isinf(x)) return signed_(x > 0 ? kQuarterPi : 3 * kQuarterPi);
        return signed_(kHalfPi);
    }
    if (std::isinf(x)) return x > 0 ? signed_(0) : signed_(kPi);
    if (x == 0) return signed_(kHalfPi);
    // Floats divide in double without overflow or underflow.
    double a =
        AtanNonNegative(std::fabs(static_cast<double>(y)) / std::fabs(static_cast<double>(x)));
    if (x < 0) a = kPi - a;
    return signed_(a);
}

float Exp(float x) {
    if (std::isnan(x)) return QuietNaN();
    // Beyond these the float result is infinity or rounds to zero.
    if (x > 89.0f) return std::numeric_limits<float>::infinity();
    if (x < -104.0f) return 0.0f;
    // x = k ln 2 + r, |r| <= ln 2 / 2; ln 2's high part has its last 21 bits clear, so k times it
    // and the first subtraction are exact.
    constexpr double kLn2High = 0x1.62e42feep-1;
    constexpr double kLn2Low = 0x1.a39ef35793c76p-33;
    constexpr double kInvLn2 = 0x1.71547652b82fep0;
    const double xd = x;
    const double k = std::floor(xd * kInvLn2 + 0.5);
    const double r = (xd - k * kLn2High) - k * kLn2Low;
    // The Taylor series to r^13 / 13!: the first term left out is r^14 / 14!, below 1e-17.
    double p = kInverseFactorials[13];
    for (int k = 12; k >= 0; --k) p = p * r + kInverseFactorials[k];
    // 2^k built from its bits: k is within [-151, 129], well inside double's exponents.
    const auto exponent = static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023);
    return static_cast<float>(p * BitCast<double>(exponent << 52));
}

std::int32_t TruncToInt32(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

std::int64_t FloorToInt64(float x) {
    if (std::isnan(x)) return 0;
    constexpr float kEnd = 9223372036854775808.0f;  // 2^63
    if (x >= kEnd) return std::numeric_limits<std::int64_t>::max();
    if (x < -kEnd) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::floor(x));
}

}  // namespace rw::det
