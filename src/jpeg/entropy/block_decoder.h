// Decoding the blocks of a baseline scan. Run loops over these under withBestVectors.
#pragma once

#include "jpeg/entropy/huffman_table.h"
#include "jpeg/transform/inverse.h"

namespace fotoquel {

/// The zigzag position of the first AC coefficient.
inline constexpr uint32_t kFirstAc = 1;

/// At this scale, the largest that blocks are drawn at, a block is one sample: its DC level.
inline constexpr uint32_t kDcScale = ZOLJPEG_BLOCK_SIDE;

constexpr bool isDecoderScale(uint32_t scale) { return std::has_single_bit(scale) && scale <= kDcScale; }

/// The zigzag positions that hold the coefficients of the 4 x 4 inverse.
inline constexpr uint32_t kHalfSizeCoefficients = 25;

/// Where a Block keeps the coefficient of each position that a code can reach. Those of corrupt runs land on the last
/// coefficient or on the DC, which is set afterwards, and so does the zero that the end of a block stands for.
inline constexpr auto kBlockIndex = [] {
  std::array<uint8_t, ZOLJPEG_BLOCK_SIZE + HuffmanCode::kEndOfBlock> indexes{};
  for (size_t position = 0; position < ZOLJPEG_BLOCK_SIZE + ZOLJPEG_BLOCK_SIDE; ++position) {
    indexes[position] = transposedIndex(kNaturalIndex[std::min(position, kNaturalIndex.size() - 1)]);
  }
  return indexes;
}();

/// The most bits of a code and its magnitude bits.
inline constexpr uint32_t kLongestCodeBits = ZOLJPEG_MAX_CODE_LENGTH + HuffmanCode::kMaxMagnitudeBits;

// A refill is enough for one DC code, and for two steps of decodeAc and of skipAc: each reads a code of any length, or
// all that one look-up of its table holds.
static_assert(kLongestCodeBits <= BitReader::kRefillBits);
static_assert(2 * std::max(kLongestCodeBits, HUFFMAN_DECODER::kPairBits) <= BitReader::kRefillBits);
static_assert(2 * std::max(kLongestCodeBits, HUFFMAN_DECODER::kSkipBits) <= BitReader::kRefillBits);

/// Reads a DC difference.
inline int32_t decodeDc(BitReader& bits, const HUFFMAN_DECODER& decoder) {
  bits.refill();
  return takeValue(bits, peekCode(bits, decoder));
}

/// The DC level after the difference at the reader. Only hostile data makes it wrap.
inline int32_t decodeDcLevel(BitReader& bits, const ZOLJPEG_COMPONENT& component, int32_t previous) {
  const int32_t step = decodeDc(bits, *component.dcDecoder) * component.quantization[0];
  return static_cast<int32_t>(static_cast<uint32_t>(previous) + static_cast<uint32_t>(step));
}

/// Calls `store(position, value)` for each AC code that begins below zigzag position `limit`.
/// @return the position of the next code; a block's size or more when the block has ended.
template <class Store>
uint32_t decodeAc(BitReader& bits, const HUFFMAN_DECODER& decoder, uint32_t limit, Store store) {
  const CodePair* pairs = decoder.pairs.data();
  // Reads one code, or two where the first leaves the block open.
  const auto step = [&](uint32_t position) {
    const CodePair pair = pairs[bits.peek(HUFFMAN_DECODER::kPairBits)];
    if (pair.first.bits == 0) [[unlikely]] {
      const HuffmanCode code = peekCode(bits, decoder);
      position += code.advance;
      store(position - 1, takeValue(bits, code));
      return position;
    }
    const uint32_t first = position + pair.first.advance;
    const int32_t value = takeValue(bits, pair.first);
    if (first >= limit) {
      store(first - 1, value);
      return first;
    }
    // Without a second code this stores the first twice, the same way. With one, the first lies below the limit,
    // which is at most a block's size, so that the two land on different coefficients.
    bits.skip(pair.secondBits);
    position = first + pair.secondAdvance;
    store(position - 1, pair.secondValue);
    store(first - 1, value);
    return position;
  };
  uint32_t next = kFirstAc;
  while (next < limit) {
    bits.refill();
    next = step(next);
    if (next >= limit) break;
    next = step(next);
  }
  return next;
}

/// Passes over the rest of a block from zigzag position `next`. The decoder needs its skip table.
inline void skipAc(BitReader& bits, const HUFFMAN_DECODER& decoder, uint32_t next = kFirstAc) {
  const SkipStep* skips = decoder.skips.data();
  const auto step = [&] {
    SkipStep skip = skips[bits.peek(HUFFMAN_DECODER::kSkipBits)];
    // A step that reaches the last coefficient may hold codes of the next block.
    if (((next + skip.advance) & ZOLJPEG_BLOCK_SIZE) != 0) [[unlikely]] {
      const HuffmanCode code = peekCode(bits, decoder);
      skip = {code.bits, code.advance};
    }
    bits.skip(skip.bits);
    next += skip.advance;
  };
  while (next < ZOLJPEG_BLOCK_SIZE) {
    bits.refill();
    step();
    if (next >= ZOLJPEG_BLOCK_SIZE) break;
    step();
  }
}

/// Fills a block with the DC level `dc` and the AC coefficients at the reader; the result is that of decodeAc.
inline uint32_t decodeBlock(BitReader& bits, const HUFFMAN_DECODER& decoder, int32_t dc, uint32_t limit, Block& block) {
  block.clear();
  const uint32_t next = decodeAc(bits, decoder, limit, [&](uint32_t position, int32_t value) {
    block[kBlockIndex[position]] = static_cast<int16_t>(value);
  });
  block[0] = static_cast<int16_t>(dc);
  return next;
}

/// Draws the 8 / kScale samples a side of the block whose AC codes are at the reader and whose DC level is `dc`. It
/// reads no more than the scale needs: at 1 and 1/2, up to zigzag position `limit`.
/// @return the position from which skipAc finishes the block.
template <int kScale>
uint32_t drawBlock(BitReader& bits, const ZOLJPEG_COMPONENT& component, int32_t dc, uint32_t limit, uint8_t* samples,
                   ptrdiff_t stride) {
  if constexpr (kScale == kDcScale) {
    *samples = sampleOfLevel(dc);
    return kFirstAc;
  } else if constexpr (kScale == 4) {
    enum : uint32_t { kAcross = kFirstAc, kDown, kBeyond };
    std::array<int32_t, kBeyond + 1> terms{};
    const uint32_t next = decodeAc(bits, *component.acDecoder, kBeyond, [&](uint32_t position, int32_t value) {
      terms[std::min<uint32_t>(position, kBeyond)] = value;
    });
    inverse2x2({dc, terms[kAcross] * component.quantization[kNaturalIndex[kAcross]],
                terms[kDown] * component.quantization[kNaturalIndex[kDown]], 0},
               samples, stride);
    return next;
  } else {
    Block block;
    const uint32_t next = decodeBlock(bits, *component.acDecoder, dc, limit, block);
    if constexpr (kScale == 2) inverse4x4(block, component.dequantizer4x4, samples, stride);
    if constexpr (kScale == 1) inverse8x8(block, component.dequantizer8x8, samples, stride);
    return next;
  }
}

}  // namespace fotoquel
