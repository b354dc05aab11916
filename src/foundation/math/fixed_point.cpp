// The transcendental functions. Their small errors shape the effects' tone curves, so every rounding is deliberate.
#include "fotoquel/foundation/fixed_math.h"

namespace {

constexpr ZOLFIXED kOne = ZOLFIXED_ONE;
constexpr ZOLFIXED kLn2 = 45426;
constexpr ZOLFIXED kHalfLn2 = 22713;
constexpr ZOLFIXED kOneOverLn2 = 94548;
constexpr ZOLFIXED kTwoOverLn2 = 189097;
constexpr ZOLFIXED kSqrt2 = 92682;

constexpr ZOLFIXED multiply(ZOLFIXED a, ZOLFIXED b) { return static_cast<ZOLFIXED>(int64_t{a} * b >> ZOLFIXED_SHIFT); }

constexpr ZOLFIXED multiplyRounded(ZOLFIXED a, ZOLFIXED b) { return (a * b + kOne / 2) >> ZOLFIXED_SHIFT; }

constexpr uint32_t multiplyUnsigned(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(uint64_t{a} * b >> ZOLFIXED_SHIFT);
}

constexpr uint32_t shiftRight(uint32_t value, int bits) { return bits >= 0 ? value >> bits : value << -bits; }

// How far `x` must be shifted right to lie in [0.5, 1).
int normalisingShift(uint32_t x) { return static_cast<int>(zolmath_ilog2(x)) - (ZOLFIXED_SHIFT - 1); }

// One half of the gain curve: the bias curve, scaled to run from 0 to `extent` on both axes.
uint32_t scaledBias(uint32_t t, uint32_t extent, uint32_t bias) {
  const uint32_t fraction = multiplyUnsigned(t, zolmath_ixOneOver(static_cast<ZOLFIXED>(extent)));
  return multiplyUnsigned(extent, zolmath_ixBias(static_cast<ZOLFIXED>(bias), static_cast<ZOLFIXED>(fraction)));
}

}  // namespace

// e^x = sqrt(2)^k * e^r with r below ln(2) / 2, where a cubic is enough.
ZOLFIXED zolmath_ixExp(ZOLFIXED x) {
  constexpr ZOLFIXED kSmallestArgument = -681391;
  constexpr ZOLFIXED kLargestArgument = 681390;
  constexpr ZOLFIXED kSquareTerm = 32563;
  constexpr ZOLFIXED kCubeTerm = 12505;
  if (x < kSmallestArgument) return 0;
  if (x > kLargestArgument) return INT32_MAX;

  const int k = multiply(x, kTwoOverLn2) >> ZOLFIXED_SHIFT;
  const ZOLFIXED r = x - kHalfLn2 * k;
  const ZOLFIXED cubic = kOne + r + multiplyRounded(multiplyRounded(r, r), multiplyRounded(kCubeTerm, r) + kSquareTerm);
  const int64_t oddStep = k % 2 != 0 ? kSqrt2 : kOne;
  return static_cast<ZOLFIXED>(oddStep * cubic >> (ZOLFIXED_SHIFT - (k >> 1)));
}

// ln x = s * ln 2 + ln(1 - u) with u up to 0.5; the series of ln(1 - u) runs to u^15, in Estrin's scheme.
ZOLFIXED zolmath_ixLn(ZOLFIXED x) {
  const int s = normalisingShift(static_cast<uint32_t>(x));
  const ZOLFIXED u = kOne - static_cast<ZOLFIXED>(shiftRight(static_cast<uint32_t>(x), s));
  const ZOLFIXED u2 = multiply(u, u);
  const ZOLFIXED u4 = multiply(u2, u2);
  const ZOLFIXED u8 = multiply(u4, u4);

  const auto twoTerms = [&](int power) { return kOne / power + multiply(u, kOne / (power + 1)); };
  const auto fourTerms = [&](int power) { return twoTerms(power) + multiply(u2, twoTerms(power + 2)); };
  const ZOLFIXED low = u + multiply(u2, twoTerms(2)) + multiply(u4, fourTerms(4));
  const ZOLFIXED high = fourTerms(8) + multiply(u4, fourTerms(12));
  return kLn2 * s - (low + multiply(u8, high));
}

ZOLFIXED zolmath_ixPow(ZOLFIXED x, ZOLFIXED y) {
  if (y == 0) return kOne;
  if (x == 0) return 0;
  return zolmath_ixExp(multiply(zolmath_ixLn(x), y));
}

ZOLFIXED zolmath_ixBias(ZOLFIXED b, ZOLFIXED t) {
  return zolmath_ixPow(t, static_cast<ZOLFIXED>(-int64_t{zolmath_ixLn(b)} * kOneOverLn2 / kOne));
}

ZOLFIXED zolmath_ixGain(ZOLFIXED t, ZOLFIXED gain, ZOLFIXED midpoint) {
  constexpr uint32_t kUnit = kOne;
  const auto x = static_cast<uint32_t>(t);
  const auto middle = static_cast<uint32_t>(midpoint);
  const uint32_t bias = kUnit - static_cast<uint32_t>(gain);
  return static_cast<ZOLFIXED>(x < middle ? scaledBias(x, middle, bias)
                                          : kUnit - scaledBias(kUnit - x, kUnit - middle, bias));
}

// With n in (0.5, 1] and d = (1 - n)^2, 1 / n is about (2 - n)(1 + d)(1 + d^2).
ZOLFIXED zolmath_ixOneOver(ZOLFIXED x) {
  constexpr uint32_t kTwo = 2 * kOne;
  const int shift = normalisingShift(static_cast<uint32_t>(x) - 1);
  const uint32_t n = shiftRight(static_cast<uint32_t>(x), shift);
  const uint32_t d = n * (n - kTwo) >> ZOLFIXED_SHIFT;  // The wrap of the product supplies the 1.
  uint32_t y = kTwo - n;
  y += y * d >> ZOLFIXED_SHIFT;
  y += (d * d >> ZOLFIXED_SHIFT) * y >> ZOLFIXED_SHIFT;
  return static_cast<ZOLFIXED>(shiftRight(y, shift));
}
