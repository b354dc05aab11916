#include "jpeg/transform/inverse.h"

namespace fotoquel {
namespace {

constexpr int kSide = ZOLJPEG_BLOCK_SIDE;

/// The nominal gain of each frequency in 256ths, as the tables of zoljpeg_preMultChenQuantization carry it.
constexpr std::array<uint32_t, kSide> kNominalGain{724, 510, 477, 415, 362, 620, 559, 526};
constexpr int kTableShift = 12;
constexpr uint16_t kTableDc = 128;

/// The gain that the lifting steps really call for, in 65536ths: the root of 8 for frequency 0, then 2 cos(pi / 16),
/// 2 cos(pi / 8), 2 cos(3 pi / 16), the root of 2, and 4 over the gain of the opposite frequency.
constexpr std::array<uint64_t, kSide> kTrueGain{185364, 128553, 121095, 108982, 92682, 157639, 141872, 133640};
constexpr int kFractionBits = 16;

constexpr int kCornerSide = 4;
constexpr int kCornerShift = 17;
constexpr uint16_t kCornerDc = 512;

/// The gains of the 4 x 4 inverse. The matrix is symmetric.
constexpr std::array<uint32_t, ZOLJPEG_CORNER_SIZE> kCornerGain{0,        43835392, 33554432, 51355648,  //
                                                                43835392, 28633201, 21917696, 33545419,  //
                                                                33554432, 21917696, 16777216, 25677824,  //
                                                                51355648, 33545419, 25677824, 39300361};

constexpr uint64_t roundedShift(uint64_t value, int shift) { return (value + (uint64_t{1} << (shift - 1))) >> shift; }

constexpr uint32_t nominalGainAt(int index) { return kNominalGain[index / kSide] * kNominalGain[index % kSide]; }

Block blockOf(const int32_t* coefficients) {
  Block block;
  for (int i = 0; i < ZOLJPEG_BLOCK_SIZE; ++i) block[transposedIndex(i)] = static_cast<int16_t>(coefficients[i]);
  return block;
}

}  // namespace

void makeDequantizer(const uint8_t* quantization, ZOLJPEG_DEQUANTIZER& dequantizer) {
  for (int i = 0; i < ZOLJPEG_BLOCK_SIZE; ++i) {
    const uint64_t quantizer = i == 0 ? 1 : quantization[transposedIndex(i)];
    const uint64_t multiplier = quantizer * roundedShift(kTrueGain[i / kSide] * kTrueGain[i % kSide], kFractionBits);
    const auto whole = static_cast<int16_t>(roundedShift(multiplier, kFractionBits));
    const auto fraction = static_cast<int16_t>(multiplier);
    dequantizer.whole[i] = whole;
    dequantizer.fraction[i] = fraction;
    dequantizer.limit[i] = static_cast<int16_t>(INT16_MAX / std::max(whole + (fraction > 0 ? 1 : 0), 2));
  }
  // The gain of the DC is 8 exactly.
  dequantizer.fraction[0] = 0;
  dequantizer.limit[0] = static_cast<int16_t>(INT16_MAX / dequantizer.whole[0]);
}

}  // namespace fotoquel

using namespace fotoquel;

void zoljpeg_preMultChenQuantization(const uint8_t* quantization, uint16_t* table) {
  for (int i = 0; i < ZOLJPEG_BLOCK_SIZE; ++i) {
    table[i] = static_cast<uint16_t>(roundedShift(quantization[transposedIndex(i)] * nominalGainAt(i), kTableShift));
  }
  table[0] = kTableDc;
}

void zoljpeg_preMultChen4x4(const uint8_t* quantization, uint16_t* table) {
  for (int i = 0; i < ZOLJPEG_CORNER_SIZE; ++i) {
    const uint64_t quantizer = quantization[i % kCornerSide * kSide + i / kCornerSide];
    table[i] = saturate<uint16_t>(roundedShift(quantizer * kCornerGain[i], kCornerShift));
  }
  table[0] = kCornerDc;
}

void zoljpeg_idct8x8(const int32_t* coefficients, const uint16_t* table, uint8_t* pixels, ptrdiff_t stride) {
  // The nominal gains are up to 2.5% off the true ones, so go back to the quantisers, which the table holds exactly.
  std::array<uint8_t, ZOLJPEG_BLOCK_SIZE> quantization;
  for (int i = 0; i < ZOLJPEG_BLOCK_SIZE; ++i) {
    const uint32_t gain = nominalGainAt(i);
    quantization[transposedIndex(i)] = saturate<uint8_t>(((uint32_t{table[i]} << kTableShift) + gain / 2) / gain);
  }
  ZOLJPEG_DEQUANTIZER dequantizer;
  makeDequantizer(quantization.data(), dequantizer);
  inverse8x8(blockOf(coefficients), dequantizer, pixels, stride);
}

void zoljpeg_idct4x4(const int32_t* coefficients, const uint16_t* table, uint8_t* pixels, ptrdiff_t stride) {
  inverse4x4(blockOf(coefficients), table, pixels, stride);
}

void zoljpeg_idct2x2(const int32_t* coefficients, const uint8_t* quantization, uint8_t* pixels, ptrdiff_t stride) {
  const auto term = [&](int index) { return int64_t{coefficients[index]} * quantization[index]; };
  inverse2x2({term(0), term(1), term(kSide), term(kSide + 1)}, pixels, stride);
}
