#include "jpeg/index/recorder.h"

#include "foundation/stream/stream_io.h"
#include "foundation/support/cpu.h"

namespace fotoquel {
namespace {

/// One step, during which the stream is locked from the start of the open segment on.
class Recorder {
 public:
  Recorder(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context)
      : decoder_(decoder), index_(decoder.index), context_(context), window_(decoder.stream) {}

  ZOLERROR lockWindow() {
    moveStreamTo(decoder_.stream, context_.segmentStart);
    const ZOLERROR locked = window_.acquire(kWindowBytes);
    if (locked != ZOLERR_END_OF_STREAM) ZOL_TRY(locked);
    inputStreamSetBuffer(&reader_, window_.data(), window_.size());
    inputStreamSeek(&reader_, context_.offset);
    return ZOLERR_OK;
  }

  /// Ends the open segment before the next MCU, and leaves the stream at the byte in which that starts.
  ZOLERROR closeSegment() {
    const uint32_t length = std::min(divideUp(context_.offset, kByteBits), window_.size());
    ZOL_TRY(index_.closeSegment(context_.segmentStart, window_.bytes().first(length), decoder_.prefetch));
    window_.consume(context_.offset / kByteBits);
    context_.segmentStart += context_.offset / kByteBits;
    context_.offset %= kByteBits;
    return ZOLERR_OK;
  }

  template <class Source>
  ZOLERROR recordUpTo(uint32_t endMcu, Source& source) {
    while (index_.recordedMcus < endMcu) {
      if (context_.offset > Source::kLatestStart) return ZOLERR_DOES_NOT_FIT;
      if (context_.offset >= Source::kCutBits) ZOL_TRY(cut());
      ZOL_TRY(source.beginMcu());
      VOSKEL_PREPARECONTEXT::Levels levels = context_.dcLevels;
      const uint32_t end = withBestVectors([&] { return recordBlocks(source, levels); });
      ZOL_TRY(source.status());

      if (end <= std::min(Source::kReachBits, window_.size() * kByteBits)) {
        accept(end, levels);
      } else if (Source::kCanRepeat && end > window_.size() * kByteBits) {
        return ZOLERR_ENDED_EARLY;
      } else if (Source::kCanRepeat && context_.offset >= kByteBits) {
        ZOL_TRY(cut());
      } else {
        return ZOLERR_CORRUPT_DATA;
      }
    }
    return ZOLERR_OK;
  }

 private:
  ZOLERROR cut() {
    ZOL_TRY(closeSegment());
    return lockWindow();
  }

  /// Fills in the blocks of the next MCU, and returns where it ends.
  template <class Source>
  uint32_t recordBlocks(Source& source, VOSKEL_PREPARECONTEXT::Levels& levels) {
    BitReader bits(reader_);
    const uint32_t blockCount = decoder_.blocksPerMcu;
    const size_t firstBlock = size_t{index_.recordedMcus} * blockCount;
    uint32_t start = context_.offset;
    for (uint32_t k = 0; k < blockCount; ++k) {
      const uint8_t c = decoder_.blockComponents[k];
      levels[c] = decodeDcLevel(bits, decoder_.components[c], levels[c]);
      const uint32_t end = source.pass(bits, decoder_.components[c], c, start);
      index_.setBlock(firstBlock + k, Source::storedLevel(levels[c]), end - start);
      start = end;
    }
    return start;
  }

  void accept(uint32_t end, const VOSKEL_PREPARECONTEXT::Levels& levels) {
    index_.mcuOffsets[index_.recordedMcus++] = static_cast<uint16_t>(context_.offset);
    context_.offset = end;
    context_.dcLevels = levels;
    const uint32_t interval = decoder_.header->restartInterval;
    if (interval == 0 || --context_.mcusToRestart != 0 || index_.recordedMcus == decoder_.mcuCount()) return;
    skipRestartMarker(reader_);
    context_.offset = offsetInData(reader_);
    context_.dcLevels = VOSKEL_PREPARECONTEXT::kFirstLevels;
    context_.mcusToRestart = interval;
  }

  VOSKEL_DECODER& decoder_;
  DecodingIndex& index_;
  VOSKEL_PREPARECONTEXT& context_;
  ReadLock window_;
  INPUTSTREAM reader_{.unstuff = 1};
};

ZOLERROR voskel_indexMcusByDecoding(Recorder& recorder, uint32_t endMcu) {
  DecodedLengths source;
  return recorder.recordUpTo(endMcu, source);
}

ZOLERROR indexMcusByTags(Recorder& recorder, const VOSKEL_DECODER& decoder, QXSTREAM* stream, uint32_t endMcu) {
  const uint32_t size = (endMcu - decoder.index.recordedMcus) * decoder.blocksPerMcu * sizeof(uint16_t);
  ReadLock tags(stream);
  ZOL_TRY(tags.acquire(size));
  if (tags.size() < size) return ZOLERR_END_OF_STREAM;
  TagLengths source(tags.data());
  ZOL_TRY(recorder.recordUpTo(endMcu, source));
  tags.consume();
  return ZOLERR_OK;
}

/// A check value with a half that does not fit a length byte proves nothing.
bool agreesWithCheckValue(const DecodingIndex& index, uint32_t checkValue) {
  const uint32_t first = checkValue >> 16;
  const uint32_t second = checkValue & UINT16_MAX;
  if (index.lengths.size() < kCheckedBlockFromEnd || std::max(first, second) > UINT8_MAX) return true;
  const uint8_t* checked = index.lengths.end() - kCheckedBlockFromEnd;
  return checked[0] == first && checked[1] == second;
}

/// The blocks that the check value speaks of are always decoded, from where the compressed index has led to.
ZOLERROR indexMcusByCompressedIndex(Recorder& recorder, const VOSKEL_DECODER& decoder, CompressedLengths& source,
                                    uint32_t endMcu) {
  if (!source.suitsPicture()) return ZOLERR_DOES_NOT_FIT;
  const uint32_t checkedMcus = std::min(divideUp(kCheckedBlockFromEnd, decoder.blocksPerMcu), decoder.mcuCount());
  ZOL_TRY(recorder.recordUpTo(std::min(endMcu, decoder.mcuCount() - checkedMcus), source));
  ZOL_TRY(voskel_indexMcusByDecoding(recorder, endMcu));
  const bool belongs = endMcu < decoder.mcuCount() || agreesWithCheckValue(decoder.index, decoder.checkValue);
  return belongs ? ZOLERR_OK : ZOLERR_DOES_NOT_FIT;
}

}  // namespace

ZOLERROR voskel_prepareIteration(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context, QXSTREAM* tags) {
  const uint32_t endMcu = std::min(decoder.index.recordedMcus + kMcusPerStep, decoder.mcuCount());
  Recorder recorder(decoder, context);
  ZOL_TRY(recorder.lockWindow());
  ZOLERROR result;
  if (tags != nullptr) {
    result = indexMcusByTags(recorder, decoder, tags, endMcu);
  } else if (context.hasCompressedIndex) {
    result = indexMcusByCompressedIndex(recorder, decoder, context.compressed, endMcu);
  } else {
    result = voskel_indexMcusByDecoding(recorder, endMcu);
  }
  if (result == ZOLERR_OK && endMcu == decoder.mcuCount()) result = ZOLERR_FINISHED;
  if (result == ZOLERR_FINISHED || result == ZOLERR_ENDED_EARLY) ZOL_TRY(recorder.closeSegment());
  return result;
}

}  // namespace fotoquel
