// Preparing a progressive picture: its coefficients are coded again, unchanged, as one baseline scan in memory, whose
// index is recorded on the way. From then on it is a prefetched baseline picture with the standard Huffman tables.
#include "fotoquel/jpeg/tables.h"
#include "jpeg/encoder/block_coder.h"
#include "jpeg/index/preparation.h"
#include "jpeg/progressive/decoder.h"
#include "jpeg/random_access/output.h"

using State = VOSKEL_DECODER::State;

namespace fotoquel {

// Drives the change from progressive to baseline in small steps.
// voskel_progressiveIterateTranscode creates the Transcoder on its first call and keeps it in the
// decoder until a step finishes or fails, while voskel_progressiveTranscode loops over that. Steps
// first read the scans, then decode one MCU row each and code its blocks into a segment buffer.
// Full segments go to the decoder's index, which also gets the offset of each MCU and the DC level
// and bit length of each block.
class Transcoder {
 public:
  explicit Transcoder(VOSKEL_DECODER& decoder) : decoder_(decoder) {}

  /// Reads one scan, or codes one MCU row.
  ZOLERROR step() {
    if (!hasAllScans_) {
      const ZOLERROR parsed = jprog_parseImage(source_, *decoder_.header, decoder_.stream);
      hasAllScans_ = parsed == ZOLERR_FINISHED;
      return hasAllScans_ ? setUp() : parsed;
    }
    // Steps code whole rows, so the count recorded gives the next one: 80 MCUs at 40 to a row mean
    // row 2. Scale 1 asks for all coefficients, which coding them unchanged needs.
    ZOL_TRY(jprog_decodeMcuRow(source_, decoder_.index.recordedMcus / decoder_.mcusPerRow, 1, decoder_));
    for (uint32_t column = 0; column < decoder_.mcusPerRow; ++column) ZOL_TRY(appendMcu(column));
    if (decoder_.index.recordedMcus < decoder_.mcuCount()) return ZOLERR_OK;
    ZOL_TRY(closeSegment());
    return ZOLERR_FINISHED;
  }

  bool isIncomplete() const { return source_.isIncomplete(); }

 private:
  ZOLERROR setUp() {
    // The header's own tables may be replaced only now, because the scan parser falls back on them
    // until the last scan is read. The geometry from setUpOutput must be there before
    // jprog_initialiseDecoder.
    ZOL_TRY(zoljpeg_setDefaultHuffmanTables(decoder_.header));
    ZOL_TRY(setUpOutput(decoder_));
    ZOL_TRY(jprog_initialiseDecoder(source_, decoder_));
    ZOL_TRY(prepareForIndexingAlloc(decoder_));
    openSegment();
    return coders_.init(*decoder_.header);
  }

  void openSegment() { writer_ = {.data = segment_, .length = sizeof segment_, .result = ZOLERR_OK}; }

  ZOLERROR closeSegment() {
    output_flush(&writer_);
    // Writes are not checked one by one, so a failure in any block of the segment shows up here.
    ZOL_TRY(writer_.result);
    ZOL_TRY(decoder_.index.closeSegment(0, {segment_, writer_.position}, true));
    openSegment();
    return ZOLERR_OK;
  }

  static bool fitsBaseline(const ProgressiveBlock& block, int32_t previousDc) {
    int largestAc = 0;
    for (size_t k = 1; k < block.coefficients.size(); ++k)
      largestAc = std::max(largestAc, std::abs(block.coefficients[k]));
    // The standard baseline tables have codes for AC values of up to 10 bits and DC differences of
    // up to 11, and the refinement of a damaged progressive file can exceed both. The DC is judged
    // by its difference because that is what gets coded.
    return largestAc <= kLargestAcValue && std::abs(block.coefficients[0] - previousDc) <= kLargestDcDifference;
  }

  ZOLERROR appendMcu(uint32_t column) {
    DecodingIndex& index = decoder_.index;
    // Tested before an MCU and not within it, so no MCU is split and the offset recorded below is
    // less than kSegmentBits.
    if (output_get_bitoffset(&writer_) >= kSegmentBits) ZOL_TRY(closeSegment());
    index.mcuOffsets[index.recordedMcus] = static_cast<uint16_t>(output_get_bitoffset(&writer_));
    // With 6 blocks to an MCU, MCU 10 starts at block 60. The product is taken in size_t so that
    // it cannot wrap at 32 bits.
    size_t blockIndex = size_t{index.recordedMcus} * decoder_.blocksPerMcu;
    for (int c = 0; c < decoder_.layout.planeCount; ++c) {
      const ZOLJPEG_COMPONENT& component = decoder_.components[c];
      for (const ProgressiveBlock& block :
           source_.rows[c].blocks.span().subspan(column * component.blocksPerMcu, component.blocksPerMcu)) {
        // Must come before the block is written, as previousDc is then still that of the block
        // before. It runs on across segments, since openSegment resets only the writer.
        if (!fitsBaseline(block, coders_[c].previousDc)) return ZOLERR_CORRUPT_DATA;
        const uint32_t start = output_get_bitoffset(&writer_);
        writeZigzagBlock(writer_, coders_[c], block.coefficients.data());
        // The length covers DC and AC bits together. A reader adds it to its offset to reach the
        // next block without decoding this one to the end.
        index.setBlock(blockIndex++, clampedLevel(block.coefficients[0], component.quantization[0]),
                       output_get_bitoffset(&writer_) - start);
      }
    }
    // Counted last, so an MCU that fails halfway is never taken as recorded.
    ++index.recordedMcus;
    return ZOLERR_OK;
  }

  VOSKEL_DECODER& decoder_;
  JPROG_DECODER source_;
  bool hasAllScans_ = false;
  ComponentCoders coders_;
  OUTPUT_BITSTREAM writer_{};
  /// An MCU must only start within a segment's reach, so the longest one fits behind that.
  uint8_t segment_[kSegmentBytes + ZOLJPEG_MAX_MCU_BLOCKS * 2 * kMaxBlockBytes];
};

void voskel_destroyTranscodeState(Transcoder* transcoder) { destroy(transcoder); }

}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR voskel_progressiveIterateTranscode(VOSKEL_DECODER* decoder) {
  ZOL_TRY(checkPreparable(decoder));
  if (decoder->state == State::kPrepared) return ZOLERR_FINISHED;
  if (!decoder->header->progressive) return ZOLERR_NOT_SUPPORTED;
  // The Transcoder holds a reference to the decoder, which must therefore stay where it is until
  // the work ends.
  if (!decoder->transcoder) decoder->transcoder.reset(allocate<Transcoder>(*decoder).release());
  if (!decoder->transcoder) return ZOLERR_NO_MEMORY;

  decoder->state = State::kPreparing;
  const ZOLERROR result = decoder->transcoder->step();
  if (result == ZOLERR_OK || result == ZOLERR_NEED_MORE_DATA) return result;
  // Has to be asked before the reset, which frees the scans along with the answer.
  const bool incomplete = decoder->transcoder->isIncomplete();
  decoder->transcoder.reset();
  if (result == ZOLERR_FINISHED) {
    decoder->state = State::kPrepared;
    decoder->endsEarly = incomplete;
    // A picture cut short is prepared all the same. The code tells of it once; later calls return
    // ZOLERR_FINISHED, and endsEarly keeps the fact.
    return incomplete ? ZOLERR_ENDED_EARLY : ZOLERR_FINISHED;
  }
  decoder->state = State::kFailed;
  // Callers take ZOLERR_ENDED_EARLY to mean that there is a picture.
  return result == ZOLERR_ENDED_EARLY ? ZOLERR_JPEG_TRUNCATED : result;
}

ZOLERROR voskel_progressiveTranscode(VOSKEL_DECODER* decoder) {
  ZOL_TRY(checkPreparable(decoder));
  if (!decoder->header->progressive) return ZOLERR_OK;
  ZOLERROR result = ZOLERR_OK;
  while (result == ZOLERR_OK) result = voskel_progressiveIterateTranscode(decoder);
  if (result == ZOLERR_FINISHED) return ZOLERR_OK;
  constexpr ZOLERROR kPassedOn[] = {ZOLERR_NO_MEMORY, ZOLERR_JPEG_TRUNCATED, ZOLERR_CORRUPT_DATA, ZOLERR_ENDED_EARLY};
  // Other failures are folded into one code, so a caller who needs the exact one has to iterate.
  return std::ranges::count(kPassedOn, result) != 0 ? result : ZOLERR_BAD_SIZE;
}
