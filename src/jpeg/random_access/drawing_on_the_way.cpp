#include "jpeg/random_access/drawing_on_the_way.h"

#include "jpeg/index/preparation.h"
#include "jpeg/index/recorder.h"

namespace fotoquel {
namespace {

using State = VOSKEL_DECODER::State;

/// How far past a pattern the decoding of it may look: the longest code, and the byte in which a segment ends.
constexpr uint32_t kLongestLook = ZOLJPEG_MAX_CODE_LENGTH + 2 * kByteBits;

/// Decodes each block into the samples of its MCU at full size, and so finds where it ends.
class DrawnLengths : public DecodedLengths {
 public:
  explicit DrawnLengths(const VOSKEL_DECODER& decoder)
      : layout_(decoder.layout), limit_(kCoefficientLimits<1>[decoder.decodeMode]) {
    size_t k = 0;
    layout_.forEachBlock([&](int c, int column, int row) {
      const McuLayout::Component& plane = layout_.planes[c];
      offsets_[k] = plane.offset + (row * plane.width() + column) * ZOLJPEG_BLOCK_SIDE;
      strides_[k++] = plane.width();
    });
  }

  /// Where the next MCU's samples go.
  void aim(const SamplePlanes& planes) {
    size_t k = 0;
    layout_.forEachBlock([&](int c, int column, int row) {
      targets_[k] = &planes[c].at(column * ZOLJPEG_BLOCK_SIDE, row * ZOLJPEG_BLOCK_SIDE);
      strides_[k++] = planes[c].stride;
    });
  }

  /// The same for a block of samples in the decoder's layout, such as the cache holds.
  void aim(uint8_t* samples) {
    for (int k = 0; k < layout_.blockCount; ++k) targets_[k] = samples + offsets_[k];
  }

  uint32_t pass(BitReader& bits, const ZOLJPEG_COMPONENT& component, size_t /*index*/, uint32_t /*start*/,
                BlockOfMcu block) const {
    // The samples take the level as the index keeps it, as they would when drawn from the index.
    const uint32_t next = drawBlock<1>(bits, component, static_cast<int16_t>(block.level), limit_,
                                       targets_[block.index], strides_[block.index]);
    skipAc(bits, *component.acDecoder, next);
    return bits.offset();
  }

 private:
  const McuLayout& layout_;
  uint32_t limit_;
  // Only the MCU's blocks are filled in.
  std::array<uint8_t*, ZOLJPEG_MAX_MCU_BLOCKS> targets_;   // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::array<ptrdiff_t, ZOLJPEG_MAX_MCU_BLOCKS> offsets_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::array<ptrdiff_t, ZOLJPEG_MAX_MCU_BLOCKS> strides_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
};

/// Draws each MCU into a cache entry of its own, which it claims when the MCU begins.
class CachedDrawing : public DrawnLengths {
 public:
  explicit CachedDrawing(VOSKEL_DECODER& decoder) : DrawnLengths(decoder), decoder_(decoder) {}

  ZOLERROR beginMcu() {
    const uint32_t mcu = decoder_.index.recordedMcus;
    // An MCU that runs past its segment's end is read again from the next one, into the same entry.
    if (claims_ != 0 && mcu == lastClaimed_) return ZOLERR_OK;
    samples_ = decoder_.cache->claim(mcu, 1);
    lastClaimed_ = mcu;
    ++claims_;
    aim(samples_);
    return ZOLERR_OK;
  }

  uint32_t claims() const { return claims_; }
  uint32_t lastClaimed() const { return lastClaimed_; }
  uint8_t* lastSamples() const { return samples_; }

 private:
  VOSKEL_DECODER& decoder_;
  uint32_t claims_ = 0;
  uint32_t lastClaimed_ = 0;
  uint8_t* samples_ = nullptr;
};

uint32_t invalidCodesMet(const VOSKEL_DECODER& decoder) {
  uint32_t count = 0;
  for (const ZOLJPEG_COMPONENT& component : std::span(decoder.components).first(decoder.header->componentCount)) {
    count += component.dcDecoder->invalidCodes + component.acDecoder->invalidCodes;
  }
  return count;
}

/// Records with the window that the request holds, or locks one. The end of the data is no error here: the MCUs that
/// it leaves out are grey.
template <class Source>
ZOLERROR recordInWindow(VOSKEL_DECODER& decoder, uint32_t endMcu, Source& source) {
  VOSKEL_PREPARECONTEXT& context = *decoder.preparation;
  ZOLERROR result = ZOLERR_OK;
  if (!context.window) {
    context.window.emplace(decoder, context);
    result = context.window->lockWindow();
  }
  if (result == ZOLERR_OK) result = context.window->recordUpTo(std::min(endMcu, decoder.mcuCount()), source);
  if (result == ZOLERR_OK && decoder.index.recordedMcus == decoder.mcuCount()) result = ZOLERR_FINISHED;
  if (result == ZOLERR_FINISHED || result == ZOLERR_ENDED_EARLY) {
    if (const ZOLERROR closed = context.window->closeSegment(); ZOL_FAILED(closed)) result = closed;
  }
  result = endRecording(decoder, result);
  if (result == ZOLERR_FINISHED || result == ZOLERR_ENDED_EARLY) return ZOLERR_OK;
  // Nobody aborts a render's requests, so a failure leaves the decoder ready to begin again.
  if (decoder.state == State::kFailed) decoder.state = State::kSetUp;
  return result;
}

/// Records up to, but not including, `endMcu`, by the decoding pass.
ZOLERROR recordThrough(VOSKEL_DECODER& decoder, uint32_t endMcu) {
  if (decoder.index.recordedMcus >= endMcu) return ZOLERR_OK;
  DecodedLengths source;
  return recordInWindow(decoder, endMcu, source);
}

/// Records until the segment that holds `mcu` is closed.
ZOLERROR closeSegmentOf(VOSKEL_DECODER& decoder, uint32_t mcu) {
  const size_t closed = decoder.index.segments.size();
  while (decoder.recordsOnTheWay() && decoder.index.firstOpenMcu() <= mcu && decoder.index.segments.size() == closed) {
    ZOL_TRY(recordThrough(decoder, decoder.index.recordedMcus + 1));
  }
  return ZOLERR_OK;
}

/// Records the next MCU, drawing its samples at full size on the way. An MCU that the data does not hold is grey.
ZOLERROR recordAndDraw(VOSKEL_DECODER& decoder, const SamplePlanes& planes) {
  const uint32_t mcu = decoder.index.recordedMcus;
  const uint32_t invalidBefore = invalidCodesMet(decoder);
  DrawnLengths source(decoder);
  source.aim(planes);
  ZOL_TRY(recordInWindow(decoder, mcu + 1, source));
  if (decoder.index.recordedMcus <= mcu) {
    fillMissing(planes);
    return ZOLERR_OK;
  }
  if (invalidCodesMet(decoder) == invalidBefore) return ZOLERR_OK;

  // A pattern that is no code is told by the bits behind it, which the end of a segment may not hold.
  ZOL_TRY(closeSegmentOf(decoder, mcu));
  const List<VOSKEL_SEGMENT>& segments = decoder.index.segments;
  const VOSKEL_SEGMENT* segment = std::ranges::lower_bound(segments, mcu, {}, &VOSKEL_SEGMENT::lastMcu);
  if (segment == segments.end()) return ZOLERR_OK;
  const uint32_t end = mcu < segment->lastMcu ? decoder.index.mcuOffsets[mcu + 1] : segment->length * kByteBits;
  if (end + kLongestLook < segment->length * kByteBits) return ZOLERR_OK;
  // Damaged data may read otherwise at the end of the segment, from which the MCU is then drawn again.
  if (!decoder.prefetch) pauseRecording(decoder);
  return drawFromSegment(decoder, mcu, planes);
}

/// The MCU after which a block needs no more of the index.
uint32_t endOfIndexFor(const VOSKEL_DECODER& decoder, const OutputBlock& block) {
  if (block.scale >= kFirstSampledScale) return decoder.mcuCount();
  const uint32_t columns = std::min(block.scale, decoder.mcusPerRow - block.column);
  const uint32_t rows = std::min(block.scale, decoder.mcuRows - block.row);
  return firstMcuOf(decoder, block) + (rows - 1) * decoder.mcusPerRow + columns;
}

}  // namespace

ZOLERROR recordFor(VOSKEL_DECODER& decoder, const OutputBlock& block, const SamplePlanes& planes, bool& drawn) {
  drawn = false;
  if (!decoder.recordsOnTheWay()) return ZOLERR_OK;
  // At full size the next MCU is decoded as it is recorded; what lies before it is recorded by the pass.
  if (block.scale != 1) return recordThrough(decoder, endOfIndexFor(decoder, block));
  const uint32_t mcu = firstMcuOf(decoder, block);
  ZOL_TRY(recordThrough(decoder, mcu));
  if (!decoder.recordsOnTheWay() || mcu != decoder.index.recordedMcus) return ZOLERR_OK;
  drawn = true;
  return recordAndDraw(decoder, planes);
}

ZOLERROR recordSegmentOf(VOSKEL_DECODER& decoder, uint32_t mcu) {
  if (!decoder.recordsOnTheWay()) return ZOLERR_OK;
  ZOL_TRY(closeSegmentOf(decoder, mcu));
  // Without a copy of its own, the segment is read from the stream.
  if (!decoder.prefetch) pauseRecording(decoder);
  return ZOLERR_OK;
}

ZOLERROR drawAheadIntoCache(VOSKEL_DECODER& decoder, uint32_t endMcu) {
  const uint32_t first = decoder.index.recordedMcus;
  endMcu = std::min(endMcu, decoder.mcuCount());
  // What is drawn now must stay in the cache until the request that wants it comes.
  if (!decoder.recordsOnTheWay() || !decoder.cache || endMcu <= first ||
      uint64_t{endMcu - first} * 2 > decoder.cache->size()) {
    return ZOLERR_OK;
  }
  const uint32_t invalidBefore = invalidCodesMet(decoder);
  CachedDrawing source(decoder);
  const ZOLERROR result = recordInWindow(decoder, endMcu, source);
  const bool lastIsRecorded = source.claims() == 0 || source.lastClaimed() < decoder.index.recordedMcus;
  if (ZOL_FAILED(result)) {
    if (!lastIsRecorded) decoder.cache->dropLastClaim();
    return result;
  }
  if (!lastIsRecorded) fillMissing(planesOf(decoder.layout, source.lastSamples()));
  // Damaged data is drawn again, MCU by MCU, when it is asked for.
  if (invalidCodesMet(decoder) != invalidBefore) {
    for (uint32_t i = 0; i < source.claims(); ++i) decoder.cache->dropLastClaim();
  }
  return ZOLERR_OK;
}

void pauseRecording(VOSKEL_DECODER& decoder) {
  if (decoder.preparation) decoder.preparation->window.reset();
}

}  // namespace fotoquel
