// Huffman coding of one block of quantised coefficients.
#pragma once

#include "fotoquel/jpeg/encoder_stages.h"
#include "foundation/support/owned.h"
#include "jpeg/encoder/forward_dct.h"
#include "jpeg/encoder/huffman_encoder.h"
#include "jpeg/header/zigzag.h"

namespace fotoquel {

inline constexpr uint32_t kMaxEncodedComponents = 3;

/// The longest block before stuffing: 64 times a code of 16 bits and a magnitude of 11.
inline constexpr size_t kMaxBlockBytes = 216;

/// An AC table, with the common values spelled out: code and magnitude bits in one look-up.
class AcCodes {
 public:
  static constexpr uint32_t kEndOfBlock = 0x00;
  static constexpr uint32_t kSixteenZeros = 0xF0;
  static constexpr uint32_t kLongestRun = 15;

  explicit AcCodes(const uint8_t* table);

  const CodeBook& book() const { return book_; }

  /// As CodeBook::value(), but empty for a large value or a long run.
  BitString common(int value, uint32_t run) const {
    const auto column = static_cast<uint32_t>(value - kSmallestCommon);
    if (column >= kCommonValues || run > kLongestRun) return {};
    const uint32_t entry = common_[run][column];
    return {entry >> kLengthBits, entry & ((1u << kLengthBits) - 1)};
  }

 private:
  static constexpr int kSmallestCommon = -128;
  static constexpr uint32_t kCommonValues = 256;
  static constexpr uint32_t kLengthBits = 8;

  CodeBook book_;
  uint32_t common_[kLongestRun + 1][kCommonValues];
};

}  // namespace fotoquel

struct VOSKEL_CODINGSTATE {
  fotoquel::ColumnBlock multipliers;
  fotoquel::CodeBook dc;
  const fotoquel::AcCodes* ac = nullptr;
  ptrdiff_t stride = 0;  ///< Of the samples that are being encoded.
  int32_t previousDc = 0;
};

namespace fotoquel {

/// The coding states of a picture's components, and the tables that they share.
class ComponentCoders {
 public:
  /// From the tables that the header selects; ZOLERR_CORRUPT_DATA when one is missing or holds a zero quantiser.
  ZOLERROR init(const ZOLJPEG_HEADER& header);

  VOSKEL_CODINGSTATE& operator[](size_t component) { return states_[component]; }
  const VOSKEL_CODINGSTATE& operator[](size_t component) const { return states_[component]; }

 private:
  Owned<AcCodes> acCodes_[ZOLJPEG_MAX_TABLES];
  VOSKEL_CODINGSTATE states_[kMaxEncodedComponents];
};

/// Writes a block of 64 coefficients in zigzag order. It takes up to 2 * kMaxBlockBytes of the writer's room.
void writeZigzagBlock(OUTPUT_BITSTREAM& writer, VOSKEL_CODINGSTATE& state, const int16_t* coefficients);

/// For each zigzag position, its place in a ColumnBlock.
inline constexpr auto kZigzagToColumnOrder = [] {
  std::array<uint8_t, ZOLJPEG_BLOCK_SIZE> places{};
  for (size_t k = 0; k < places.size(); ++k) places[k] = transposedIndex(kNaturalIndex[k]);
  return places;
}();

/// The sets of lanes of one vector of a ColumnBlock, one bit a lane.
inline constexpr uint32_t kLaneSets = 1u << ZOLJPEG_BLOCK_SIDE;

/// For each vector of a ColumnBlock and each set of its lanes, the set of their zigzag positions.
extern const std::array<std::array<uint64_t, kLaneSets>, ZOLJPEG_BLOCK_SIDE> kLanesToZigzagSet;

/// Bit k tells whether the coefficient at zigzag position k is not 0. This spares reordering the zeros.
inline uint64_t occupiedPositions(const ColumnBlock& block) {
  uint64_t zeros = 0;
#pragma GCC unroll 4
  for (size_t u = 0; u < ZOLJPEG_BLOCK_SIDE; u += 2) {
    const uint32_t lanes = simd::zeroLanes(block[u], block[u + 1]);
    zeros |= kLanesToZigzagSet[u][lanes % kLaneSets] | kLanesToZigzagSet[u + 1][lanes / kLaneSets];
  }
  return ~zeros;
}

/// Packs a block. False when the tables lack a code that it needs.
[[nodiscard]] inline bool packBlock(BitPacker& packer, VOSKEL_CODINGSTATE& state, const ColumnBlock& block) {
  bool complete = true;
  const auto put = [&](BitString string) {
    complete &= string.length != 0;
    packer.put(string);
  };
  int16_t values[ZOLJPEG_BLOCK_SIZE];
  simd::store(values, block);
  const AcCodes& ac = *state.ac;

  // The predictor follows the clamped difference, as the decoder's will.
  const int difference = std::clamp(values[0] - state.previousDc, -kLargestDcDifference, kLargestDcDifference);
  state.previousDc += difference;
  put(state.dc.value(difference));

  uint32_t next = 1;
  for (uint64_t occupied = occupiedPositions(block) & ~uint64_t{1}; occupied != 0; occupied &= occupied - 1) {
    const auto position = static_cast<uint32_t>(std::countr_zero(occupied));
    const int value = values[kZigzagToColumnOrder[position]];
    uint32_t run = position - next;
    next = position + 1;
    if (const BitString common = ac.common(value, run); common.length != 0) [[likely]] {
      packer.put(common);
      continue;
    }
    for (; run > AcCodes::kLongestRun; run -= AcCodes::kLongestRun + 1) put(ac.book().symbol(AcCodes::kSixteenZeros));
    put(ac.book().value(std::clamp(value, -kLargestAcValue, kLargestAcValue), run));
  }
  if (next != ZOLJPEG_BLOCK_SIZE) put(ac.book().symbol(AcCodes::kEndOfBlock));
  return complete;
}

}  // namespace fotoquel
