/*
 * Holds the fast inverse transforms for 8, 4 and 2 points against plain floating-point sums and
 * hand-worked values. exactForward turns a block into quantized coefficients, which then go both
 * to exactInverse and, through inverse, to the fast code with its premultiplied tables. The two
 * sides take coefficient 0 differently: the exact one wants it quantized like the rest, the fast
 * one as a finished level with the offset already added.
 */
#include <cmath>
#include <numbers>

#include "fotoquel/jpeg/dct.h"
#include "tests/support/check.h"
#include "tests/support/picture.h"

namespace fotoquel::test {
namespace {

using Coefficients = std::array<int32_t, 64>;

/// The basis functions of `side` points, at the scale of those of eight.
double basis(int side, int position, int frequency) {
  // Dividing by sqrt(8) at frequency 0 for either size makes a DC value of 80 add 80 / 8 = 10 to
  // each sample, in four points as in eight.
  return std::cos((2 * position + 1) * frequency * std::numbers::pi / (2 * side)) / (frequency == 0 ? std::sqrt(8) : 2);
}

Coefficients exactForward(const Picture& block, const Bytes& quantization) {
  Coefficients coefficients{};
  for (int i = 0; i < 64; ++i) {
    double sum = 0;
    for (int p = 0; p < 64; ++p) sum += (block.bytes[p] - 128) * basis(8, p % 8, i % 8) * basis(8, p / 8, i / 8);
    coefficients[i] = static_cast<int32_t>(std::lround(sum / quantization[i]));
  }
  return coefficients;
}

Bytes exactInverse(int side, const Coefficients& coefficients, const Bytes& quantization) {
  Bytes samples;
  for (int p = 0; p < side * side; ++p) {
    double sum = 128;
    for (int i = 0; i < 64; ++i) {
      // A smaller output uses only the low frequencies, the top left corner of side by side
      // coefficients.
      if (i % 8 >= side || i / 8 >= side) continue;
      sum += coefficients[i] * quantization[i] * basis(side, p % side, i % 8) * basis(side, p / side, i / 8);
    }
    samples.push_back(clampToByte(static_cast<int>(std::lround(sum))));
  }
  return samples;
}

/// Coefficient 0 is the DC level.
Bytes inverse(int side, const Coefficients& coefficients, const Bytes& quantization = Bytes(64, 1)) {
  // 64 entries serve both sizes; the 4-point function needs no more than ZOLJPEG_CORNER_SIZE.
  std::array<uint16_t, 64> table;
  Bytes samples(side * side);
  (side == 8 ? zoljpeg_preMultChenQuantization : zoljpeg_preMultChen4x4)(quantization.data(), table.data());
  (side == 8 ? zoljpeg_idct8x8 : zoljpeg_idct4x4)(coefficients.data(), table.data(), samples.data(), side);
  return samples;
}

TEST(JpegInverseDct, IsCloseToTheExactOne) {
  Random random;
  const Picture photograph = scene(160, 8).channel(2);
  for (int round = 0; round < 180; ++round) {
    Picture block{8, 8, 1, random.bytes(64)};
    // Rounds alternate between photograph, hard slanted edges and noise. The crop moves one pixel
    // every four rounds and stays well within the 160 columns.
    if (round % 3 == 0) block = photograph.crop({round / 4, 0, 8, 8});
    for (int p = 0; p < 64 && round % 3 == 1; ++p)
      block.bytes[p] = p % 8 * (round % 5) + p / 8 * (round % 4) < round % 23 ? 0 : 255;
    Bytes quantization(64, 1);
    // Even rounds add nothing and keep every quantizer at 1; odd rounds spread them from 1 to 41.
    for (uint8_t& entry : quantization) entry += random.between(0, round % 2 * 40);

    const Coefficients coefficients = exactForward(block, quantization);
    Coefficients leveled = coefficients;
    leveled[0] = coefficients[0] * quantization[0] + ZOLJPEG_DC_OFFSET;
    for (const int side : {8, 4}) {
      EXPECT_LE(maxDifference(inverse(side, leveled, quantization), exactInverse(side, coefficients, quantization)), 1)
          << side << " points, round " << round;
    }
  }
}

TEST(JpegInverseDct, FlatBlocksAreExactAndLargeValuesSaturate) {
  for (const int side : {8, 4}) {
    for (const int32_t level : {-2000, 0, 7, 8, 1020, 1028, 1031, 1032, 1108, 2039, 2040, 5000, 32767, 40000}) {
      // The level is cut to 16 bits before the shift: 40000 becomes -25536 and so gives 0, not
      // 255. 1031 >> 3 is still 128, and 1032 gives 129.
      EXPECT_EQ(inverse(side, {level}), Bytes(side * side, clampToByte(static_cast<int16_t>(level) >> 3))) << level;
    }
    const Bytes steep = inverse(side, {1028, 2000});
    EXPECT_EQ(std::pair(steep.front(), steep.back()), (std::pair<uint8_t, uint8_t>(255, 0)));
  }

  const Coefficients corner{514, 2, 0, 0, 0, 0, 0, 0, -8, 500};
  Bytes samples(4);
  Bytes quantization(64, 2);
  quantization[9] = 3;
  // Here the plain quantizers are passed and coefficient 0 is multiplied as well: 514 * 2 = 1028.
  // The corner adds 500 * 3 = 1500 on one diagonal and subtracts it on the other, so the first
  // sample is 2516 >> 3 = 314, clamped to 255. With quantizer 0 that term drops out.
  zoljpeg_idct2x2(corner.data(), quantization.data(), samples.data(), 2);
  EXPECT_EQ(samples, (Bytes{255, 0, 0, 255}));
  quantization[9] = 0;
  zoljpeg_idct2x2(corner.data(), quantization.data(), samples.data(), 2);
  EXPECT_EQ(samples, (Bytes{(1028 + 4 - 16) >> 3, (1028 - 4 - 16) >> 3, (1028 + 4 + 16) >> 3, (1028 - 4 + 16) >> 3}));
}

TEST(JpegInverseDct, TablesAreTransposedAndHoldCoarseQuantisers) {
  Bytes quantization(64, 1);
  quantization[1] = 10;
  std::array<uint16_t, 64> table;
  zoljpeg_preMultChenQuantization(quantization.data(), table.data());
  // The quantizer 10 was set at index 1 and shows up at index 8, where the factor is ten times
  // 724.
  EXPECT_EQ(std::tuple(table[0], table[1], table[8]),
            std::tuple(128, (724 * 510 + 2048) >> 12, (7240 * 510 + 2048) >> 12));

  for (int quantizer = 42; quantizer <= 167; quantizer += 25) {
    for (const int index : {1, 3, 9, 24, 27}) {
      Coefficients one{1028}, many{1028};
      // One step of a coarse quantizer must give the same samples as that many steps of quantizer
      // 1, give or take one. All five indices lie in the 4 by 4 corner that this size reads.
      one[index] = 1;
      many[index] = quantizer;
      EXPECT_LE(maxDifference(inverse(4, one, Bytes(64, quantizer)), inverse(4, many)), 1) << quantizer;
    }
  }

  // Coarser quantisers never give smaller entries: the largest saturate rather than wrap.
  std::array<uint16_t, ZOLJPEG_CORNER_SIZE> finer{}, coarser;
  for (int quantizer = 1; quantizer <= UINT8_MAX; ++quantizer) {
    zoljpeg_preMultChen4x4(Bytes(64, quantizer).data(), coarser.data());
    for (int i = 1; i < ZOLJPEG_CORNER_SIZE; ++i) ASSERT_GE(coarser[i], finer[i]) << quantizer << " at " << i;
    finer = coarser;
  }
  EXPECT_EQ(*std::ranges::max_element(coarser), UINT16_MAX);
}

}  // namespace
}  // namespace fotoquel::test
