// 128-bit vectors, for the kernels that compilers do not vectorise well by themselves.
//
// Arithmetic, comparisons and shuffles are the compilers' own. This file and its 256-bit companion simd_avx2.h are the
// only ones with vector intrinsics: each operation that needs one has a plain form, which defines it, and a NEON and
// an x86 form that the tests hold equal to that.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/cpp_helpers/checked.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fotoquel::simd {

using U8x16 [[gnu::vector_size(16)]] = uint8_t;
using I16x8 [[gnu::vector_size(16)]] = int16_t;
using U16x8 [[gnu::vector_size(16)]] = uint16_t;
using I32x4 [[gnu::vector_size(16)]] = int32_t;
using U32x4 [[gnu::vector_size(16)]] = uint32_t;
using U64x2 [[gnu::vector_size(16)]] = uint64_t;

/// The same 128 bits as lanes of another type.
template <class To, class From>
To as(From vector) {
  return reinterpret_cast<To>(vector);
}

template <class Vector>
Vector load(const void* source) {
  Vector vector;
  std::memcpy(&vector, source, sizeof vector);
  return vector;
}

template <class Vector>
void store(void* dest, Vector vector) {
  std::memcpy(dest, &vector, sizeof vector);
}

/// Eight bytes in the low lanes, zeros above.
inline U8x16 loadHalf(const void* source) {
  uint64_t half;
  std::memcpy(&half, source, sizeof half);
  return as<U8x16>(U64x2{half, 0});
}

inline void storeHalf(void* dest, U8x16 vector) { std::memcpy(dest, &vector, sizeof vector / 2); }

/// a0 b0 a1 b1 ..., from the low halves of both vectors.
template <class Vector>
Vector interleaveLow(Vector a, Vector b) {
  if constexpr (sizeof a[0] == 1) {
    return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  } else if constexpr (sizeof a[0] == 2) {
    return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
  } else if constexpr (sizeof a[0] == 4) {
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
  } else {
    return __builtin_shufflevector(a, b, 0, 2);
  }
}

template <class Vector>
Vector interleaveHigh(Vector a, Vector b) {
  if constexpr (sizeof a[0] == 1) {
    return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  } else if constexpr (sizeof a[0] == 2) {
    return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
  } else if constexpr (sizeof a[0] == 4) {
    return __builtin_shufflevector(a, b, 2, 6, 3, 7);
  } else {
    return __builtin_shufflevector(a, b, 1, 3);
  }
}

inline I16x8 widenLow(U8x16 bytes) { return as<I16x8>(interleaveLow(bytes, U8x16{})); }
inline I16x8 widenHigh(U8x16 bytes) { return as<I16x8>(interleaveHigh(bytes, U8x16{})); }

/// Transposes an 8 x 8 block: three perfect shuffles of its rows.
inline void transpose(std::array<I16x8, 8>& rows) {
#pragma GCC unroll 3
  for (int round = 0; round < 3; ++round) {
    const std::array<I16x8, 8> in = rows;
#pragma GCC unroll 4
    for (size_t i = 0; i < 4; ++i) {
      rows[2 * i] = interleaveLow(in[i], in[i + 4]);
      rows[2 * i + 1] = interleaveHigh(in[i], in[i + 4]);
    }
  }
}

/// The same vector, which the optimiser may no longer take for a constant: a product by it stays one multiplication,
/// which compilers would otherwise spell as shifts and adds that cost more.
template <class Vector>
Vector opaque(Vector vector) {
#if defined(__ARM_NEON)
  asm("" : "+w"(vector));
#elif defined(__SSE2__)
  asm("" : "+x"(vector));
#endif
  return vector;
}

namespace plain {

/// Sixteen values, each clamped to 0..255.
inline U8x16 narrowSaturated(I16x8 low, I16x8 high) {
  U8x16 bytes{};
  for (int i = 0; i < 8; ++i) {
    bytes[i] = clampToByte(low[i]);
    bytes[i + 8] = clampToByte(high[i]);
  }
  return bytes;
}

inline I16x8 addSaturated(I16x8 a, I16x8 b) {
  for (int i = 0; i < 8; ++i) a[i] = saturate<int16_t>(a[i] + b[i]);
  return a;
}

inline I16x8 subtractSaturated(I16x8 a, I16x8 b) {
  for (int i = 0; i < 8; ++i) a[i] = saturate<int16_t>(a[i] - b[i]);
  return a;
}

/// (a * b) >> 16.
inline I16x8 multiplyHigh(I16x8 a, I16x8 b) {
  for (int i = 0; i < 8; ++i) a[i] = static_cast<int16_t>((a[i] * b[i]) >> 16);
  return a;
}

/// (a * kFactor) >> 15, for a positive factor: the doubling high half.
template <int16_t kFactor>
I16x8 scaleQ15(I16x8 a) {
  for (int i = 0; i < 8; ++i) a[i] = static_cast<int16_t>((a[i] * kFactor) >> 15);
  return a;
}

/// Bit i tells whether lane i of the sixteen is 0.
inline uint32_t zeroLanes(I16x8 low, I16x8 high) {
  uint32_t lanes = 0;
  for (int i = 0; i < 8; ++i) lanes |= (low[i] == 0 ? 1u : 0u) << i | (high[i] == 0 ? 1u : 0u) << (i + 8);
  return lanes;
}

}  // namespace plain

#if defined(__ARM_NEON)

inline U8x16 narrowSaturated(I16x8 low, I16x8 high) {
  return as<U8x16>(vcombine_u8(vqmovun_s16(as<int16x8_t>(low)), vqmovun_s16(as<int16x8_t>(high))));
}
inline I16x8 addSaturated(I16x8 a, I16x8 b) { return as<I16x8>(vqaddq_s16(as<int16x8_t>(a), as<int16x8_t>(b))); }
inline I16x8 subtractSaturated(I16x8 a, I16x8 b) { return as<I16x8>(vqsubq_s16(as<int16x8_t>(a), as<int16x8_t>(b))); }
inline I16x8 multiplyHigh(I16x8 a, I16x8 b) {
  const int32x4_t low = vmull_s16(vget_low_s16(as<int16x8_t>(a)), vget_low_s16(as<int16x8_t>(b)));
  const int32x4_t high = vmull_s16(vget_high_s16(as<int16x8_t>(a)), vget_high_s16(as<int16x8_t>(b)));
  return as<I16x8>(vcombine_s16(vshrn_n_s32(low, 16), vshrn_n_s32(high, 16)));
}
template <int16_t kFactor>
I16x8 scaleQ15(I16x8 a) {
  return as<I16x8>(vqdmulhq_n_s16(as<int16x8_t>(a), kFactor));
}
inline uint32_t zeroLanes(I16x8 low, I16x8 high) {
  constexpr I16x8 kBits{1, 2, 4, 8, 16, 32, 64, 128};
  const auto bits = as<uint16x8_t>(((low == 0) & kBits) | ((high == 0) & (kBits << 8)));
  const auto halves = as<U64x2>(vpaddlq_u32(vpaddlq_u16(bits)));
  return static_cast<uint32_t>(halves[0] + halves[1]);
}

#elif defined(__SSE2__)

inline U8x16 narrowSaturated(I16x8 low, I16x8 high) {
  return as<U8x16>(_mm_packus_epi16(as<__m128i>(low), as<__m128i>(high)));
}
inline I16x8 addSaturated(I16x8 a, I16x8 b) { return as<I16x8>(_mm_adds_epi16(as<__m128i>(a), as<__m128i>(b))); }
inline I16x8 subtractSaturated(I16x8 a, I16x8 b) { return as<I16x8>(_mm_subs_epi16(as<__m128i>(a), as<__m128i>(b))); }
inline I16x8 multiplyHigh(I16x8 a, I16x8 b) { return as<I16x8>(_mm_mulhi_epi16(as<__m128i>(a), as<__m128i>(b))); }
template <int16_t kFactor>
I16x8 scaleQ15(I16x8 a) {
  // From one half on the doubled factor wraps, which takes one `a` off the product.
  constexpr auto kDoubled = static_cast<int16_t>(2 * kFactor);
  const I16x8 product = multiplyHigh(a, I16x8{} + kDoubled);
  return kDoubled < 0 ? product + a : product;
}
inline uint32_t zeroLanes(I16x8 low, I16x8 high) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(as<__m128i>(low), as<__m128i>(high)), __m128i{}));
}

#else

using namespace plain;

#endif

}  // namespace fotoquel::simd
