// Recording the index of a baseline scan, a step at a time.
#pragma once

#include <optional>

#include "foundation/simd/cpu.h"
#include "foundation/stream/stream_io.h"
#include "jpeg/index/length_sources.h"
#include "jpeg/random_access_record/decoder.h"

namespace fotoquel {

inline constexpr uint32_t kMcusPerStep = 1024;

/// Records MCUs while it holds the stream locked from the start of the open segment on.
class Recorder {
 public:
  Recorder(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context)
      : decoder_(decoder), index_(decoder.index), context_(context), window_(decoder.stream) {}

  ZOLERROR lockWindow();

  /// Ends the open segment before the next MCU, and leaves the stream at the byte in which that starts.
  ZOLERROR closeSegment();

  /// Records MCUs up to `endMcu`, learning their lengths from `source`.
  /// @return ZOLERR_ENDED_EARLY when the data ends in an MCU, at the end of the file or at a marker; that MCU is then
  ///         not recorded.
  template <class Source>
  ZOLERROR recordUpTo(uint32_t endMcu, Source& source);

 private:
  ZOLERROR cut() {
    ZOL_TRY(closeSegment());
    return lockWindow();
  }

  template <class Source, class Levels>
  uint32_t recordBlocks(Source& source, Levels& levels);

  template <class Levels>
  void accept(uint32_t end, const Levels& levels);

  VOSKEL_DECODER& decoder_;
  DecodingIndex& index_;
  VOSKEL_PREPARECONTEXT& context_;
  ReadLock window_;
  INPUTSTREAM reader_{.unstuff = 1};
};

/// Where the next MCU starts. The stream is not locked between steps.
struct VOSKEL_PREPARECONTEXT {
  using Levels = std::array<int32_t, McuLayout::kMaxPlanes>;
  static constexpr Levels kFirstLevels{ZOLJPEG_DC_OFFSET, ZOLJPEG_DC_OFFSET, ZOLJPEG_DC_OFFSET};

  explicit VOSKEL_PREPARECONTEXT(const VOSKEL_DECODER& decoder)
      : segmentStart(decoder.header->firstMcuPosition),
        mcusToRestart(decoder.header->restartInterval),
        hasCompressedIndex(decoder.compressedIndex.size != 0),
        compressed(decoder.compressedIndex, decoder.layout, decoder.components.data()) {}

  uint32_t segmentStart;  ///< In the stream.
  uint32_t offset = 0;    ///< In bits from there.
  Levels dcLevels = kFirstLevels;
  uint32_t mcusToRestart;
  bool hasCompressedIndex;
  CompressedLengths compressed;
  /// While a render records the index on its way through the picture, and only within one of its requests.
  std::optional<Recorder> window;
};

/// Records the next MCUs, with the lengths in `tags` if there is such a stream.
/// @return ZOLERR_OK while more remain; ZOLERR_FINISHED or ZOLERR_ENDED_EARLY with the last segment closed.
ZOLERROR voskel_prepareIteration(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context, QXSTREAM* tags);

template <class Source>
ZOLERROR Recorder::recordUpTo(uint32_t endMcu, Source& source) {
  while (index_.recordedMcus < endMcu) {
    if (context_.offset > Source::kLatestStart) return ZOLERR_DOES_NOT_FIT;
    if (context_.offset >= Source::kCutBits) ZOL_TRY(cut());
    ZOL_TRY(source.beginMcu());
    VOSKEL_PREPARECONTEXT::Levels levels = context_.dcLevels;
    const uint32_t end = withBestVectors([&] { return recordBlocks(source, levels); });
    ZOL_TRY(source.status());

    if (end <= std::min(Source::kReachBits, reader_.codedSize * kByteBits)) {
      accept(end, levels);
    } else if (Source::kCanRepeat && end > reader_.codedSize * kByteBits) {
      return ZOLERR_ENDED_EARLY;
    } else if (Source::kCanRepeat && context_.offset >= kByteBits) {
      ZOL_TRY(cut());
    } else {
      return ZOLERR_CORRUPT_DATA;
    }
  }
  return ZOLERR_OK;
}

/// Fills in the blocks of the next MCU, and returns where it ends.
template <class Source, class Levels>
uint32_t Recorder::recordBlocks(Source& source, Levels& levels) {
  BitReader bits(reader_);
  const uint32_t blockCount = decoder_.blocksPerMcu;
  const size_t firstBlock = size_t{index_.recordedMcus} * blockCount;
  uint32_t start = context_.offset;
  for (uint32_t k = 0; k < blockCount; ++k) {
    const uint8_t c = decoder_.blockComponents[k];
    levels[c] = decodeDcLevel(bits, decoder_.components[c], levels[c]);
    const int32_t level = Source::storedLevel(levels[c]);
    const uint32_t end = source.pass(bits, decoder_.components[c], c, start, {k, level});
    index_.setBlock(firstBlock + k, level, end - start);
    start = end;
  }
  return start;
}

template <class Levels>
void Recorder::accept(uint32_t end, const Levels& levels) {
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

}  // namespace fotoquel
