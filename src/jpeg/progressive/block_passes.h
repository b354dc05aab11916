// What each of the four kinds of progressive scan does to one block (ITU-T T.81, Annex G).
#pragma once

#include "jpeg/entropy/block_decoder.h"
#include "jpeg/progressive/decoder.h"

namespace fotoquel {

/// A bit for each position from `first` on.
constexpr uint64_t positionsFrom(uint32_t first) { return first < ZOLJPEG_BLOCK_SIZE ? ~uint64_t{0} << first : 0; }

inline void decodeFirstDc(BitReader& bits, const JPROG_SCAN& scan, const HUFFMAN_DECODER& decoder, int16_t& predictor,
                          ProgressiveBlock& block) {
  predictor = static_cast<int16_t>(predictor + decodeDc(bits, decoder));
  block.coefficients[0] = static_cast<int16_t>(predictor * (1 << scan.header.approximationLow));
}

inline void refineDc(BitReader& bits, const JPROG_SCAN& scan, ProgressiveBlock& block) {
  block.coefficients[0] = static_cast<int16_t>(block.coefficients[0] | bits.read(1) << scan.header.approximationLow);
}

/// One AC code of a progressive scan.
struct AcStep {
  uint32_t run;   ///< The zeros before the value.
  int32_t value;  ///< 0 for a run of sixteen zeros, and at the end of the band.
};

/// An end-of-band code sets the scan's run, which then counts this block.
inline AcStep readAcStep(BitReader& bits, JPROG_SCAN& scan) {
  bits.refill();
  const HuffmanCode code = peekCode(bits, *scan.decoders[0]);
  const AcStep step{code.run(), takeValue(bits, code)};
  if (code.mask == 0 && code.advance != HuffmanCode::kLongestAdvance) {
    scan.endOfBandRun = (1u << step.run) + bits.read(step.run);
  }
  return step;
}

inline void setCoefficient(const JPROG_SCAN& scan, ProgressiveBlock& block, uint32_t position, int32_t value) {
  block.coefficients[position] = static_cast<int16_t>(value * (1 << scan.header.approximationLow));
  block.nonZeroAc |= uint64_t{1} << position;
}

/// False when a run leaves the block.
inline bool decodeFirstAc(BitReader& bits, JPROG_SCAN& scan, ProgressiveBlock& block) {
  for (uint32_t position = scan.header.spectralStart; scan.endOfBandRun == 0; ++position) {
    if (position > scan.header.spectralEnd) return true;
    const AcStep step = readAcStep(bits, scan);
    position += step.run;
    if (step.value == 0) continue;
    if (position >= ZOLJPEG_BLOCK_SIZE) return false;
    setCoefficient(scan, block, position, step.value);
  }
  --scan.endOfBandRun;
  return true;
}

/// Reads a correction bit for each of these positions, which moves its coefficient away from zero.
inline void correct(BitReader& bits, const JPROG_SCAN& scan, ProgressiveBlock& block, uint64_t positions) {
  const uint32_t shift = scan.header.approximationLow;
  for (; positions != 0; positions &= positions - 1) {
    int16_t& coefficient = block.coefficients[std::countr_zero(positions)];
    const auto gain = static_cast<int32_t>(bits.read(1) << shift) & ~coefficient;
    const int32_t sign = coefficient >> 15;
    coefficient = static_cast<int16_t>(coefficient + ((gain ^ sign) - sign));
  }
}

/// False when a new coefficient finds no place in the band.
inline bool refineAc(BitReader& bits, JPROG_SCAN& scan, ProgressiveBlock& block) {
  uint64_t ahead = positionsFrom(scan.header.spectralStart) & ~positionsFrom(scan.header.spectralEnd + 1u);
  while (ahead != 0 && scan.endOfBandRun == 0) {
    const AcStep step = readAcStep(bits, scan);
    if (scan.endOfBandRun != 0) break;
    // A run counts only the coefficients that are still zero.
    uint64_t zeros = ahead & ~block.nonZeroAc;
    for (uint32_t run = step.run; run != 0; --run) zeros &= zeros - 1;
    const uint64_t passed = ahead & (zeros ^ (zeros - 1));
    correct(bits, scan, block, passed & block.nonZeroAc);
    ahead &= ~passed;
    if (step.value == 0) continue;
    if (zeros == 0) return false;
    setCoefficient(scan, block, static_cast<uint32_t>(std::countr_zero(zeros)), step.value);
  }
  if (scan.endOfBandRun != 0) {
    correct(bits, scan, block, ahead & block.nonZeroAc);
    --scan.endOfBandRun;
  }
  return true;
}

}  // namespace fotoquel
