// Recording the index of a baseline scan, a step at a time.
#pragma once

#include "jpeg/index/length_sources.h"
#include "jpeg/random_access/decoder.h"

namespace fotoquel {

inline constexpr uint32_t kMcusPerStep = 1024;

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
};

/// Records the next MCUs, with the lengths in `tags` if there is such a stream.
/// @return ZOLERR_OK while more remain; ZOLERR_FINISHED or ZOLERR_ENDED_EARLY with the last segment closed.
ZOLERROR voskel_prepareIteration(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context, QXSTREAM* tags);

}  // namespace fotoquel
