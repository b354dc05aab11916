/*
 * Stateless integer and bit arithmetic that gives zero divisors a defined answer, plus a float
 * comparison by distance in representable values and a search for the delay between two sample
 * sequences.
 */
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "fotoquel/foundation/fixed_math.h"

namespace {

// Neighbouring floats get neighbouring keys, and both zeros the same.
int64_t orderedKey(float value) {
  const auto bits = std::bit_cast<int32_t>(value);
  // -0.0f has the bits of INT32_MIN and so maps to 0; 64 bits keep the difference of two keys from
  // overflowing.
  return bits >= 0 ? bits : int64_t{INT32_MIN} - bits;
}

int32_t correlation(const ZOLMATH_SEQUENCE& a, const ZOLMATH_SEQUENCE& b, int64_t lag) {
  uint32_t sum = 0;
  const int64_t end = a.count - std::max<int64_t>(lag, 0);
  for (int64_t j = std::max<int64_t>(-lag, 0); j < end; ++j) {
    sum += static_cast<uint32_t>(a.samples[j + lag]) * static_cast<uint32_t>(b.samples[j]);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

uint32_t zolmath_sqrt(uint32_t x) {
  uint32_t root = 0;
  for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1) {
    // For 10, bit 2 stays (4 <= 10) and so does bit 1 (9 <= 10), giving 3; even 65535 squared
    // fits.
    if ((root | bit) * (root | bit) <= x) root |= bit;
  }
  return root;
}

uint32_t zolmath_msb32(uint32_t x) { return std::bit_floor(x); }

uint32_t zolmath_flp2(uint32_t x) { return std::bit_floor(x); }

// 5 gives 4 << 1 = 8, while 0 and anything above 2^31 shift out to 0.
uint32_t zolmath_clp2(uint32_t x) { return x == 1 ? 1 : std::bit_floor(x - 1) << 1; }

uint32_t zolmath_countBits(uint32_t x) { return static_cast<uint32_t>(std::popcount(x)); }

uint32_t zolmath_ilog2(uint32_t x) { return static_cast<uint32_t>(std::bit_width(x >> 1)); }

// Widened because INT32_MIN / -1 does not fit in 32 bits.
int32_t zolmath_div(int32_t a, int32_t b) { return b != 0 ? static_cast<int32_t>(int64_t{a} / b) : 0; }

uint32_t zolmath_udiv(uint32_t a, uint32_t b) { return b != 0 ? a / b : 0; }

uint64_t zolmath_shiftDivUL(uint32_t x, uint32_t divisor, uint32_t shift) {
  return divisor != 0 && shift < 64 ? (uint64_t{x} << shift) / divisor : 0;
}

int zolmath_fEquals(float a, float b, int32_t maxUlps) { return std::abs(orderedKey(a) - orderedKey(b)) <= maxUlps; }

int32_t zolmath_crossCorrelationDelay(const ZOLMATH_SEQUENCE* a, const ZOLMATH_SEQUENCE* b, int32_t maxDelay) {
  constexpr int32_t kNoMatch = -9999999;
  int32_t best = kNoMatch;
  int32_t bestLag = 0;
  // Lags run from -maxDelay to maxDelay - 1, and the strict comparison keeps the earliest of equal
  // scores.
  for (int32_t lag = -std::max(maxDelay, 0); lag < maxDelay; ++lag) {
    const int32_t score = correlation(*a, *b, lag);
    if (score > best) {
      best = score;
      bestLag = lag;
    }
  }
  return bestLag;
}
