#include "foundation/simd/simd.h"
#include "foundation/simd/simd_avx2.h"

#include <algorithm>
#include <bit>

#include "foundation/simd/cpu.h"

#include "tests/support/check.h"
#include "tests/support/data.h"
#include "tests/support/roads.h"

namespace fotoquel::test {
namespace {

using namespace simd;

template <class Vector>
Bytes bytesOf(Vector vector) {
  Bytes bytes(sizeof vector);
  store(bytes.data(), vector);
  return bytes;
}

// Random lanes, half of them at the limits where the processors' forms could part.
template <class Vector>
Vector awkward(Random& random) {
  constexpr int16_t kLimits[] = {INT16_MIN, -256, -1, 0, 1, 255, 256, INT16_MAX};
  I16x8 lanes{};
  for (int i = 0; i < 8; ++i) {
    lanes[i] = random.between(0, 1) != 0 ? kLimits[random.between(0, 7)] : static_cast<int16_t>(random.next());
  }
  return as<Vector>(lanes);
}

template <class Result, class... Operands>
void expectSame(const char* name, Result (*fast)(Operands...), Result (*definition)(Operands...)) {
  Random random;
  for (int round = 0; round < 1000; ++round) {
    const std::tuple<Operands...> operands{awkward<Operands>(random)...};
    ASSERT_EQ(bytesOf(std::apply(fast, operands)), bytesOf(std::apply(definition, operands))) << name;
  }
}

TEST(Simd, IntrinsicsEqualTheirPlainForms) {
  expectSame("narrowSaturated", narrowSaturated, plain::narrowSaturated);
  expectSame("zeroLanes", zeroLanes, plain::zeroLanes);
  expectSame("addSaturated", addSaturated, plain::addSaturated);
  expectSame("subtractSaturated", subtractSaturated, plain::subtractSaturated);
  expectSame("multiplyHigh", multiplyHigh, plain::multiplyHigh);
  expectSame("scaleQ15 below one half", scaleQ15<16383>, plain::scaleQ15<16383>);
  expectSame("scaleQ15 from one half", scaleQ15<23170>, plain::scaleQ15<23170>);
}

/// GCC's wide forms are the processor's own AVX2 instructions; the compilers' own vector forms run anywhere.
#ifdef FOTOQUEL_AVX2_INTRINSICS
constexpr bool kWideFormsNeedAvx2 = true;
#else
constexpr bool kWideFormsNeedAvx2 = false;
#endif

/// Runs `kernel()` in the AVX2 copy where the processor has one, as the library runs the wide forms, and as it is
/// elsewhere, where they are the compilers' own. No wide vector crosses the kernel's edge, since its callers have no
/// AVX2 registers to pass one in.
template <class Kernel>
auto inWideCopy(Kernel kernel) {
  return withBestVectors([=](auto vectors) {
    if constexpr (vectors == Vectors::kAvx2 || !kWideFormsNeedAvx2) return kernel();
    ADD_FAILURE() << "the plain copy ran";
    return decltype(kernel()){};
  });
}

/// The halves of the wide forms' results for the vectors `a`, `b` beside `c`, `d`.
std::array<I16x8, 18> wideForms(I16x8 a, I16x8 b, I16x8 c, I16x8 d) {
  using namespace avx2;
  const I16x16 first = join(a, b);
  const I16x16 second = join(c, d);
  const I16x16 results[] = {multiplyHigh(first, second),
                            scaleQ15<16383>(first),
                            scaleQ15<23170>(first),
                            interleaveLow(first, second),
                            interleaveHigh(first, second),
                            as<I16x16>(narrowSaturated(first, second)),
                            as<I16x16>(averageUp(as<U8x32>(first), as<U8x32>(second))),
                            as<I16x16>(multiplyAddPairs(first, second)),
                            multiplyAddPairs(as<U8x32>(first), as<I8x32>(second))};
  std::array<I16x8, 18> halves;
  for (size_t i = 0; i < 9; ++i) halves[2 * i] = lowHalf(results[i]), halves[2 * i + 1] = highHalf(results[i]);
  return halves;
}

/// The mean of each pair of bytes, rounded up.
I16x8 bytesMeanUp(I16x8 a, I16x8 b) {
  U8x16 means{};
  for (int i = 0; i < 16; ++i) means[i] = static_cast<uint8_t>((as<U8x16>(a)[i] + as<U8x16>(b)[i] + 1) / 2);
  return as<I16x8>(means);
}

/// In each 32-bit lane, the sum of the products of its two pairs of words, kept to 32 bits as the processor keeps it.
I16x8 wordPairSums(I16x8 a, I16x8 b) {
  std::array<int32_t, 4> sums{};
  for (int i = 0; i < 4; ++i) {
    const int64_t sum = int64_t{a[2 * i]} * b[2 * i] + int64_t{a[2 * i + 1]} * b[2 * i + 1];
    sums[i] = static_cast<int32_t>(static_cast<uint32_t>(sum));
  }
  return std::bit_cast<I16x8>(sums);
}

/// In each 16-bit lane, the sum of the products of its unsigned bytes of `a` and signed bytes of `b`, saturated.
I16x8 bytePairSums(I16x8 a, I16x8 b) {
  const auto unsignedBytes = std::bit_cast<std::array<uint8_t, 16>>(a);
  const auto signedBytes = std::bit_cast<std::array<int8_t, 16>>(b);
  I16x8 sums{};
  for (int i = 0; i < 8; ++i) {
    const int32_t sum = unsignedBytes[2 * i] * signedBytes[2 * i] + unsignedBytes[2 * i + 1] * signedBytes[2 * i + 1];
    sums[i] = static_cast<int16_t>(std::clamp(sum, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
  }
  return sums;
}

TEST(Simd, WideFormsDoOnEachHalfWhatThePlainFormsDo) {
  if (kWideFormsNeedAvx2 && !usesAvx2()) GTEST_SKIP() << "the AVX2 copies do not run";
  Random random;
  for (int round = 0; round < 1000; ++round) {
    const I16x8 a = awkward<I16x8>(random);
    const I16x8 b = awkward<I16x8>(random);
    const I16x8 c = awkward<I16x8>(random);
    const I16x8 d = awkward<I16x8>(random);
    const std::array<I16x8, 18> wide = inWideCopy([=] { return wideForms(a, b, c, d); });
    const I16x8 expected[] = {plain::multiplyHigh(a, c),
                              plain::multiplyHigh(b, d),
                              plain::scaleQ15<16383>(a),
                              plain::scaleQ15<16383>(b),
                              plain::scaleQ15<23170>(a),
                              plain::scaleQ15<23170>(b),
                              simd::interleaveLow(a, c),
                              simd::interleaveLow(b, d),
                              simd::interleaveHigh(a, c),
                              simd::interleaveHigh(b, d),
                              as<I16x8>(plain::narrowSaturated(a, c)),
                              as<I16x8>(plain::narrowSaturated(b, d)),
                              bytesMeanUp(a, c),
                              bytesMeanUp(b, d),
                              wordPairSums(a, c),
                              wordPairSums(b, d),
                              bytePairSums(a, c),
                              bytePairSums(b, d)};
    for (size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(bytesOf(wide[i]), bytesOf(expected[i])) << round << " " << i;
  }
}

TEST(Simd, WideTransposeSwapsRowsAndColumnsOfEachHalf) {
  if (kWideFormsNeedAvx2 && !usesAvx2()) GTEST_SKIP() << "the AVX2 copies do not run";
  std::array<avx2::I16x16, 8> rows{};
  for (int i = 0; i < 64; ++i) {
    rows[i / 8][i % 8] = static_cast<int16_t>(i);
    rows[i / 8][i % 8 + 8] = static_cast<int16_t>(100 + i);
  }
  inWideCopy([&rows] {
    avx2::transpose(rows);  // By reference, so no wide vector crosses into the kernel.
    return 0;
  });
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(rows[i % 8][i / 8], i);
    EXPECT_EQ(rows[i % 8][i / 8 + 8], 100 + i);
  }
}

// The processor's own answer, not the library's, says whether the AVX2 copies should run by default.
TEST(Simd, PlainTakesTheOtherCopies) {
  const auto avx2Ran = [] { return withBestVectors([](auto vectors) { return vectors == Vectors::kAvx2; }); };
  bool ran[2] = {};
  forEachVectorCopy([&](bool plain) { ran[plain ? 1 : 0] = avx2Ran(); });
#if defined(FOTOQUEL_SIMD_AVX2)
  const bool hasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#else
  const bool hasAvx2 = false;
#endif
  EXPECT_EQ(ran[0], hasAvx2);
  EXPECT_FALSE(ran[1]);
}

TEST(Simd, TransposeSwapsRowsAndColumns) {
  std::array<I16x8, 8> rows{};
  for (int i = 0; i < 64; ++i) rows[i / 8][i % 8] = static_cast<int16_t>(i);
  transpose(rows);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(rows[i % 8][i / 8], i);
}

}  // namespace
}  // namespace fotoquel::test
