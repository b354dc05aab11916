// 256-bit vectors, for the code that only the AVX2 copies of kernels run (see cpu.h): two 128-bit vectors side by
// side, each half of an operation doing what the 128-bit one of simd.h does.
//
// Everything here, and in every file named `_avx2`, is in namespace avx2, and is reached only from the branch of a
// kernel that withBestVectors() runs as its AVX2 copy, where the compiler inlines all of it. The operations that need
// an intrinsic have two forms that the tests hold equal: GCC's, on the intrinsics, and the compilers' own vector
// arithmetic, which Clang turns into the same instructions once inlined there. Clang refuses to pass a 256-bit vector
// between a function built for AVX2 and one that is not, so its form is built for no instruction set of its own, as
// is everything else here. The second form also lets this code compile where there is no AVX2, as on ARM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/simd/simd.h"

#if defined(FOTOQUEL_SIMD_AVX2) && !defined(__clang__)
#define FOTOQUEL_AVX2_INTRINSICS
#include <immintrin.h>
#endif

namespace fotoquel::avx2 {

using I8x32 [[gnu::vector_size(32)]] = int8_t;
using U8x32 [[gnu::vector_size(32)]] = uint8_t;
using I16x16 [[gnu::vector_size(32)]] = int16_t;
using U16x16 [[gnu::vector_size(32)]] = uint16_t;
using I32x8 [[gnu::vector_size(32)]] = int32_t;
using U32x8 [[gnu::vector_size(32)]] = uint32_t;
using U64x4 [[gnu::vector_size(32)]] = uint64_t;

/// `low` in the low half, `high` in the high half.
inline I16x16 join(simd::I16x8 low, simd::I16x8 high) {
  return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
inline simd::I16x8 lowHalf(I16x16 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7); }
inline simd::I16x8 highHalf(I16x16 v) { return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15); }

/// interleaveLow() and interleaveHigh() within each half.
inline I16x16 interleaveLow(I16x16 a, I16x16 b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10, 26, 11, 27);
}
inline I16x16 interleaveHigh(I16x16 a, I16x16 b) {
  return __builtin_shufflevector(a, b, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29, 14, 30, 15, 31);
}

/// Transposes the 8 x 8 block of each half, as simd::transpose() does.
inline void transpose(std::array<I16x16, 8>& rows) {
#pragma GCC unroll 3
  for (int round = 0; round < 3; ++round) {
    const std::array<I16x16, 8> in = rows;
#pragma GCC unroll 4
    for (size_t i = 0; i < 4; ++i) {
      rows[2 * i] = interleaveLow(in[i], in[i + 4]);
      rows[2 * i + 1] = interleaveHigh(in[i], in[i + 4]);
    }
  }
}

#ifdef FOTOQUEL_AVX2_INTRINSICS

/// (a * b) >> 16.
[[gnu::target("avx2")]] inline I16x16 multiplyHigh(I16x16 a, I16x16 b) {
  return reinterpret_cast<I16x16>(_mm256_mulhi_epi16(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

/// a[2i] * b[2i] + a[2i + 1] * b[2i + 1] in lane i, exactly: only -32768 squared twice would not fit, and wraps.
[[gnu::target("avx2")]] inline I32x8 multiplyAddPairs(I16x16 a, I16x16 b) {
  return reinterpret_cast<I32x8>(_mm256_madd_epi16(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

/// a[2i] * b[2i] + a[2i + 1] * b[2i + 1] in lane i, of unsigned bytes `a` and signed bytes `b`, saturated to 16 bits.
[[gnu::target("avx2")]] inline I16x16 multiplyAddPairs(U8x32 a, I8x32 b) {
  return reinterpret_cast<I16x16>(_mm256_maddubs_epi16(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

/// narrowSaturated() of the low halves of `low` and `high` in the low half, of their high halves in the high half.
[[gnu::target("avx2")]] inline U8x32 narrowSaturated(I16x16 low, I16x16 high) {
  return reinterpret_cast<U8x32>(_mm256_packus_epi16(reinterpret_cast<__m256i>(low), reinterpret_cast<__m256i>(high)));
}

/// (a + b + 1) >> 1 in each byte.
[[gnu::target("avx2")]] inline U8x32 averageUp(U8x32 a, U8x32 b) {
  return reinterpret_cast<U8x32>(_mm256_avg_epu8(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

#else

using I32x16 [[gnu::vector_size(64)]] = int32_t;
using I16x32 [[gnu::vector_size(64)]] = int16_t;

inline I16x16 multiplyHigh(I16x16 a, I16x16 b) {
  const I32x16 product = __builtin_convertvector(a, I32x16) * __builtin_convertvector(b, I32x16);
  return __builtin_convertvector(product >> 16, I16x16);
}

inline I32x8 multiplyAddPairs(I16x16 a, I16x16 b) {
  const auto lanes = [](I16x16 v, int first) {
    return first == 0 ? __builtin_convertvector(__builtin_shufflevector(v, v, 0, 2, 4, 6, 8, 10, 12, 14), I32x8)
                      : __builtin_convertvector(__builtin_shufflevector(v, v, 1, 3, 5, 7, 9, 11, 13, 15), I32x8);
  };
  // Each product fits; their sum wraps as the instruction's does.
  const auto even = simd::as<U32x8>(lanes(a, 0) * lanes(b, 0));
  const auto odd = simd::as<U32x8>(lanes(a, 1) * lanes(b, 1));
  return simd::as<I32x8>(even + odd);
}

inline I16x16 multiplyAddPairs(U8x32 a, I8x32 b) {
  using U8x16 = simd::U8x16;
  using I8x16 [[gnu::vector_size(16)]] = int8_t;
  const U8x16 evenA = __builtin_shufflevector(a, a, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const U8x16 oddA = __builtin_shufflevector(a, a, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  const I8x16 evenB = __builtin_shufflevector(b, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const I8x16 oddB = __builtin_shufflevector(b, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  I32x16 sums = __builtin_convertvector(evenA, I32x16) * __builtin_convertvector(evenB, I32x16) +
                __builtin_convertvector(oddA, I32x16) * __builtin_convertvector(oddB, I32x16);
  const I32x16 least = I32x16{} + INT16_MIN, most = I32x16{} + INT16_MAX;
  sums = sums < least ? least : sums;
  sums = sums > most ? most : sums;
  return __builtin_convertvector(sums, I16x16);
}

inline U8x32 narrowSaturated(I16x16 low, I16x16 high) {
  I16x32 lanes = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23, 8, 9, 10,
                                         11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
  const I16x32 none{}, whole = I16x32{} + UINT8_MAX;
  lanes = lanes < none ? none : lanes;
  lanes = lanes > whole ? whole : lanes;
  return __builtin_convertvector(lanes, U8x32);
}

/// The identity a + b = 2 (a & b) + (a ^ b) = 2 (a | b) - (a ^ b), rounded up.
inline U8x32 averageUp(U8x32 a, U8x32 b) { return (a | b) - ((a ^ b) >> 1); }

#endif

/// As the x86 form of simd::scaleQ15().
template <int16_t kFactor>
I16x16 scaleQ15(I16x16 a) {
  constexpr auto kDoubled = static_cast<int16_t>(2 * kFactor);
  const I16x16 product = multiplyHigh(a, I16x16{} + kDoubled);
  return kDoubled < 0 ? product + a : product;
}

}  // namespace fotoquel::avx2
