// From a decoded PNG picture to the working formats.
#include "codec/png/decoder.h"
#include "foundation/cpp_helpers/bytes.h"

using namespace fotoquel;
using namespace fotoquel::png;

namespace {

// The index counts samples, not pixels, from the start of the row. Samples of less than a byte are
// packed with the leftmost one in the highest bits.
uint32_t sampleAt(const uint8_t* row, uint64_t index, uint32_t depth) {
  if (depth == 16) return loadBig<uint16_t>(row + index * 2);
  const uint64_t bit = index * depth;
  // With a depth of 2 and index 5, the sample starts at bit 10: byte 1, shifted right by 8 - 2 - 2
  // = 4, masked with 3. At depth 8 the shift is 0 and the mask 255.
  return row[bit / 8] >> (8 - depth - bit % 8) & ((1u << depth) - 1);
}

/// Makes the pixels of the tRNS colour transparent. The file's samples decide, since several map to one output colour.
void applyKey(const ZOLPNG_DECODER& decoder, const Raster& samples, const UTIL_RECT& rect, uint8_t step,
              const RegionTarget& target) {
  const uint32_t channels = decoder.layout.channels;
  const uint32_t depth = decoder.layout.depth;
  // The key takes two bytes per channel whatever the depth; a shorter chunk, or none, leaves the
  // picture opaque.
  if (decoder.transparencyLength < channels * sizeof(uint16_t)) return;
  std::array<uint32_t, kRgbBytes> key{};
  // Bits above the depth are dropped, since no sample could equal them: at depth 8, 0x01FF becomes
  // 0xFF.
  for (uint32_t c = 0; c < channels; ++c) key[c] = sampleAt(decoder.transparency.data(), c, 16) & ((1u << depth) - 1);

  for (int y = 0; y < rect.height; ++y) {
    // The rectangle is in output pixels, of which each stands for step file pixels: with step 2
    // and rect.y 3, output row 1 comes from file row 8.
    const uint8_t* row = samples.pixels + static_cast<size_t>(rect.y + y) * step * samples.stride;
    for (int x = 0; x < rect.width; ++x) {
      const uint64_t first = static_cast<uint64_t>(rect.x + x) * step * channels;
      uint32_t equal = 0;
      while (equal < channels && sampleAt(row, first + equal, depth) == key[equal]) ++equal;
      if (equal == channels) target.row(y)[static_cast<size_t>(x) * kWorkingPixelBytes] = 0;
    }
  }
}

}  // namespace

void fotoquel::png::convertSamples(const ZOLPNG_DECODER& decoder, Raster samples, const UTIL_RECT& rect, uint8_t step,
                                   const RegionTarget& target) {
  const ColorType type = decoder.layout.colorType;
  samples.layout = decoder.layout.colorMode;
  if (type == kIndexed) {
    samples.palette = decoder.palette.data();
    samples.alphas = {decoder.transparency.data(), decoder.transparencyLength};
  }
  // The key pass has to follow the copy, because it clears a byte in pixels that the copy has just
  // written.
  const UTIL_RECT written = copyRegion(samples, rect, step, target);
  // For an indexed picture the same chunk has already served as the alphas of the palette.
  if (type == kGray || type == kRgb) applyKey(decoder, samples, written, step, target);
}

void zolpng_copyRegion(const ZOLPNG_DECODER* decoder, const uint8_t* source, const UTIL_SIZE* sourceSize,
                       uint32_t sourceStride, uint8_t* dest, uint32_t destStride, const UTIL_RECT* rect, uint8_t step,
                       UTIL_COLORMODE mode) {
  // An interlaced picture is held as ARGB8888 already, so it needs neither palette nor key here.
  if (decoder->interlaced) {
    copyRegion({source, *sourceSize, sourceStride, UTIL_COLORMODE_ARGB8888}, *rect, step, {dest, destStride, mode});
  } else {
    convertSamples(*decoder, {source, *sourceSize, sourceStride}, *rect, step, {dest, destStride, mode});
  }
}

void zolpng_getRegionScaled(const ZOLPNG_DECODER* decoder, uint8_t* dest, uint32_t destStride, const UTIL_RECT* rect,
                            uint8_t step, UTIL_COLORMODE mode) {
  zolpng_copyRegion(decoder, decoder->image.data(), &decoder->size, decoder->scanline, dest, destStride, rect, step,
                    mode);
}
