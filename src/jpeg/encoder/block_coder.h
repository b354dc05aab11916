// Huffman coding of one block of quantised coefficients.
#pragma once

#include "fotoquel/jpeg/encoder_stages.h"
#include "foundation/cpp_helpers/owned.h"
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

  /// As CodeBook::value(), but empty for a large value or a long run.
  BitString common(int value, uint32_t run) const {
    if (!isCommon(value, run)) return {};
    const uint32_t entry = entryOf(value, run);
    return {bitsOf(entry), lengthOf(entry)};
  }

  static bool isCommon(int value, uint32_t run) { return column(value) < kCommonValues && run <= kLongestRun; }
  static bool areCommon(int first, uint32_t firstRun, int second, uint32_t secondRun) {
    return ((column(first) | column(second)) < kCommonValues) & ((firstRun | secondRun) <= kLongestRun);
  }

  /// Whether common() has a code for every value but 0, as it has for a table that codes every symbol of T.81.
  bool codesEveryCommonValue() const { return codesEveryCommonValue_; }

  /// The codes of two common values, or of one when `both` is false, put with one shift of the accumulator.
  void putPair(BitPacker& packer, int first, uint32_t firstRun, int second, uint32_t secondRun, bool both) const {
    const uint32_t former = entryOf(first, firstRun);
    const uint32_t latter = both ? entryOf(second, secondRun) : 0;
    packer.put(uint64_t{bitsOf(former)} << lengthOf(latter) | bitsOf(latter), lengthOf(former) + lengthOf(latter));
  }

  /// What a value after a run of zeros takes: `sixteenZeros` times the code of ZRL, then `code`. A code that the table
  /// lacks is empty.
  struct Codes {
    uint32_t sixteenZeros = 0;
    BitString zeros;
    BitString code;
  };
  [[gnu::noinline]] Codes codesOf(int value, uint32_t run) const;

  BitString endOfBlock() const { return endOfBlock_; }

 private:
  static constexpr int kSmallestCommon = -128;
  static constexpr uint32_t kCommonValues = 256;
  static constexpr uint32_t kLengthBits = 8;

  static uint32_t column(int value) { return static_cast<uint32_t>(value - kSmallestCommon); }
  static uint32_t bitsOf(uint32_t entry) { return entry >> kLengthBits; }
  static uint32_t lengthOf(uint32_t entry) { return entry & ((1u << kLengthBits) - 1); }
  uint32_t entryOf(int value, uint32_t run) const { return common_[run][column(value)]; }

  CodeBook book_;
  BitString endOfBlock_;
  bool codesEveryCommonValue_ = true;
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

/// kZigzagToColumnOrder, and a place to read for position 64.
inline constexpr auto kPlaceOfPosition = [] {
  std::array<uint8_t, ZOLJPEG_BLOCK_SIZE + 1> places{};
  std::ranges::copy(kZigzagToColumnOrder, places.begin());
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
  // Read in place: vectors alias their lanes.
  const auto* values = reinterpret_cast<const int16_t*>(block.data());
  const AcCodes& ac = *state.ac;

  // The predictor follows the clamped difference, as the decoder's will.
  const int difference = std::clamp(values[0] - state.previousDc, -kLargestDcDifference, kLargestDcDifference);
  state.previousDc += difference;
  put(state.dc.value(difference));

  uint32_t next = 1;
  const auto putRare = [&](uint32_t position, int value) {
    const AcCodes::Codes codes = ac.codesOf(value, position - next);
    next = position + 1;
    for (uint32_t k = 0; k < codes.sixteenZeros; ++k) put(codes.zeros);
    put(codes.code);
  };
  const auto takeNext = [](uint64_t& occupied) {
    const auto position = static_cast<uint32_t>(std::countr_zero(occupied));
    occupied &= occupied - 1;
    return position;
  };

  uint64_t occupied = occupiedPositions(block) & ~uint64_t{1};
  const bool reachesTheEnd = occupied >> (ZOLJPEG_BLOCK_SIZE - 1) != 0;
  // Values go in pairs, nearly always common, whose codes share a put. Without a second, its position is 64.
  while (occupied != 0 && ac.codesEveryCommonValue()) {
    const uint32_t first = takeNext(occupied);
    const uint32_t second = takeNext(occupied);
    const bool hasSecond = second < ZOLJPEG_BLOCK_SIZE;
    const int firstValue = values[kPlaceOfPosition[first]];
    const int secondValue = hasSecond ? values[kPlaceOfPosition[second]] : 0;
    const uint32_t firstRun = first - next;
    const uint32_t secondRun = hasSecond ? second - first - 1 : 0;
    if (AcCodes::areCommon(firstValue, firstRun, secondValue, secondRun)) [[likely]] {
      ac.putPair(packer, firstValue, firstRun, secondValue, secondRun, hasSecond);
      next = second + 1;
      continue;
    }
    putRare(first, firstValue);
    if (hasSecond) putRare(second, secondValue);
  }
  while (occupied != 0) {
    const uint32_t position = takeNext(occupied);
    putRare(position, values[kPlaceOfPosition[position]]);
  }
  if (!reachesTheEnd) put(ac.endOfBlock());
  return complete;
}

}  // namespace fotoquel
