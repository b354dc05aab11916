#include "jpeg/random_access/block_samples.h"

#include "foundation/simd/cpu.h"
#include "jpeg/entropy/block_decoder.h"
#include "jpeg/random_access/drawing_on_the_way.h"

namespace fotoquel {
namespace {

constexpr uint8_t kMissingSample = 127;

/// Goes through the blocks of one MCU, each from where the index says that it starts.
class McuReader {
 public:
  McuReader(VOSKEL_DECODER& decoder, uint32_t mcu, uint32_t offset)
      : bits_(decoder.reader),
        dcLevel_(&decoder.index.dcLevels[size_t{mcu} * decoder.blocksPerMcu]),
        length_(&decoder.index.lengths[size_t{mcu} * decoder.blocksPerMcu]),
        offset_(offset),
        endOffset_(decoder.reader.size * kByteBits),
        decodeMode_(decoder.decodeMode) {}

  /// Draws a component's blocks of the MCU that is `x` across and `y` down in the output block.
  template <int kScale>
  void draw(const ZOLJPEG_COMPONENT& component, McuLayout::Component blocks, Plane<uint8_t> plane, int x, int y) {
    constexpr int kSide = ZOLJPEG_BLOCK_SIDE / kScale;
    for (int row = y * blocks.down; row < (y + 1) * blocks.down; ++row) {
      for (int column = x * blocks.across; column < (x + 1) * blocks.across; ++column) {
        bits_.seek(offset_);
        decodeDc(bits_, *component.dcDecoder);
        const uint32_t next = drawBlock<kScale>(bits_, component, *dcLevel_++, kCoefficientLimits<kScale>[decodeMode_],
                                                &plane.at(column * kSide, row * kSide), plane.stride);
        if (const uint8_t length = *length_++; length != DecodingIndex::kUnknownLength) {
          offset_ += length;
        } else {
          skipAc(bits_, *component.acDecoder, next);
          // Damaged data can read differently at the end of its segment than it did in the whole scan.
          offset_ = std::min(bits_.offset(), std::max(offset_, endOffset_));
        }
      }
    }
  }

  /// Draws components `first` up to `end` of the MCU, in the order of the scan.
  template <int kScale>
  void drawPlanes(const VOSKEL_DECODER& decoder, const SamplePlanes& planes, int first, int end, int x, int y) {
    for (int c = first; c < end; ++c) draw<kScale>(decoder.components[c], decoder.layout.planes[c], planes[c], x, y);
  }

  bool leftTheData() const { return offset_ > endOffset_; }

 private:
  BitReader bits_;
  const int16_t* dcLevel_;
  const uint8_t* length_;
  uint32_t offset_;
  uint32_t endOffset_;
  uint32_t decodeMode_;
};

using DrawMcu = ZOLERROR (*)(VOSKEL_DECODER& decoder, uint32_t mcu, const SamplePlanes& planes, int x, int y);

template <int kLumaScale, int kChromaScale>
ZOLERROR decodeMcu(VOSKEL_DECODER& decoder, uint32_t mcu, const SamplePlanes& planes, int x, int y) {
  ZOL_TRY(recordSegmentOf(decoder, mcu));
  uint32_t start = 0;
  ZOL_TRY(locateMcu(decoder, mcu, start));
  return withBestVectors([&decoder, &planes, mcu, start, x, y] {
    McuReader reader(decoder, mcu, start);
    const int planeCount = decoder.layout.planeCount;
    reader.drawPlanes<kLumaScale>(decoder, planes, 0, std::min(planeCount, 1), x, y);
    reader.drawPlanes<kChromaScale>(decoder, planes, 1, planeCount, x, y);
    return reader.leftTheData() ? ZOLERR_CORRUPT_DATA : ZOLERR_OK;
  });
}

/// At 1/8 every block of a component is one of its samples, and at the coarser scales every `step`-th block across
/// and down is. A block that the picture or the index does not have is grey.
ZOLERROR sampleDcLevels(const VOSKEL_DECODER& decoder, const OutputBlock& block, const SamplePlanes& planes) {
  const McuLayout& layout = decoder.layout;
  const uint64_t step = block.scale / kDcScale;
  for (int c = 0; c < layout.planeCount; ++c) {
    const McuLayout::Component blocks = layout.planes[c];
    const auto sampleAt = [&](uint64_t column, uint64_t row) {
      const uint64_t mcuColumn = column / blocks.across;
      const uint64_t mcuRow = row / blocks.down;
      if (mcuColumn >= decoder.mcusPerRow || mcuRow >= decoder.mcuRows) return kMissingSample;
      const uint64_t mcu = mcuRow * decoder.mcusPerRow + mcuColumn;
      if (mcu >= decoder.index.recordedMcus) return kMissingSample;
      const uint64_t inMcu =
          blocks.offset / ZOLJPEG_BLOCK_SIZE + row % blocks.down * blocks.across + column % blocks.across;
      return sampleOfLevel(decoder.index.dcLevels[static_cast<size_t>(mcu * layout.blockCount + inMcu)]);
    };
    const uint64_t left = uint64_t{block.column} * blocks.across;
    const uint64_t top = uint64_t{block.row} * blocks.down;
    for (int y = 0; y < blocks.height(); ++y) {
      for (int x = 0; x < blocks.width(); ++x) planes[c].at(x, y) = sampleAt(left + x * step, top + y * step);
    }
  }
  return ZOLERR_OK;
}

/// Below 1/8, or at 1/8 with chroma decoded further than its DC.
DrawMcu decoderFor(uint32_t scale, bool fullChroma) {
  if (scale == 1) return decodeMcu<1, 1>;
  if (scale == 2) return fullChroma ? decodeMcu<2, 1> : decodeMcu<2, 2>;
  return scale == 4 ? (fullChroma ? decodeMcu<4, 2> : decodeMcu<4, 4>) : decodeMcu<kDcScale, 4>;
}

}  // namespace

void fillMissing(const SamplePlanes& planes) {
  for (const Plane<uint8_t>& plane : planes) {
    for (int y = 0; y < plane.height; ++y) std::fill_n(plane.row(y), plane.width, kMissingSample);
  }
}

ZOLERROR drawFromSegment(VOSKEL_DECODER& decoder, uint32_t mcu, const SamplePlanes& planes) {
  return decodeMcu<1, 1>(decoder, mcu, planes, 0, 0);
}

ZOLERROR voskel_decodeMcuPlanar(VOSKEL_DECODER& decoder, const OutputBlock& block, const SamplePlanes& planes) {
  bool drawn = false;
  ZOL_TRY(recordFor(decoder, block, planes, drawn));
  if (drawn) return ZOLERR_OK;
  const bool fullChroma = hasFullChroma(decoder, block.scale);
  if (block.scale >= kDcScale && !fullChroma) return sampleDcLevels(decoder, block, planes);

  // The block shows `scale` x `scale` MCUs, each decoded as far as the scale needs.
  const uint32_t side = block.scale;
  const uint32_t columns = std::min(side, decoder.mcusPerRow - block.column);
  const uint32_t rows = std::min(side, decoder.mcuRows - block.row);
  const auto mcuAt = [&](uint32_t x, uint32_t y) { return firstMcuOf(decoder, block) + y * decoder.mcusPerRow + x; };
  if (columns < side || rows < side || mcuAt(side - 1, side - 1) >= decoder.index.recordedMcus) fillMissing(planes);

  const DrawMcu draw = decoderFor(block.scale, fullChroma);
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < columns && mcuAt(x, y) < decoder.index.recordedMcus; ++x) {
      ZOL_TRY(draw(decoder, mcuAt(x, y), planes, x, y));
    }
  }
  return ZOLERR_OK;
}

ZOLERROR cachedSamples(VOSKEL_DECODER& decoder, const OutputBlock& block, uint8_t*& samples) {
  if (voskel_getCachedMcu(decoder.cache.get(), firstMcuOf(decoder, block), block.scale, &samples)) return ZOLERR_OK;
  const McuLayout& layout = hasFullChroma(decoder, block.scale) ? kFullChromaLayout : decoder.layout;
  const ZOLERROR result = voskel_decodeMcuPlanar(decoder, block, planesOf(layout, samples));
  if (ZOL_FAILED(result)) decoder.cache->dropLastClaim();
  return result;
}

}  // namespace fotoquel
