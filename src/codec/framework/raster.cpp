/*
 * Turns a rectangle of a decoded picture into ARGB8888 or AYUV4444 pixels, taking every step-th
 * pixel of every step-th row. The way in is copyRegion, which clips the rectangle to the reduced
 * picture and then has convert choose a reader. A layout with readers of its own is looked up
 * first; the others are told apart by sample size, palette and alphas. The readers written here
 * check no bounds, so they depend on that clipping and on a raster whose size and stride are true.
 */
#include "codec/framework/raster.h"

#include "fotoquel/pixel/canvas_readers.h"
#include "foundation/cpp_helpers/bytes.h"

namespace fotoquel {
namespace {

/// The reader of 5-5-5 pixels, which only BMP files hold.
template <bool kToAyuv>
void readRgb15(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE*, const UTIL_RECT* rect,
               uint8_t step, int32_t sourceStride) {
  constexpr int kFieldBits = 5;
  for (ptrdiff_t y = 0; y < rect->height; ++y) {
    // The rectangle counts reduced pixels, so with step 2 and rect->y 3 the first row read is
    // source row 6. The output row counts from 0 instead, as the target holds just the region.
    const uint8_t* in = source + (rect->y + y) * step * sourceStride;
    uint8_t* out = dest + static_cast<size_t>(y) * destStride;
    for (size_t x = rect->x, end = x + rect->width; x < end; ++x, out += kWorkingPixelBytes) {
      // The word is read as little-endian whatever the processor. Field 0 is its lowest five bits
      // and field 2 is bits 10 to 14; the top bit is ignored.
      const unsigned word = loadLittle<uint16_t>(in + x * step * sizeof(uint16_t));
      const auto field = [word](int index) {
        const unsigned value = word >> (index * kFieldBits) & ((1 << kFieldBits) - 1);
        // Repeats the field's top three bits below it, so that the whole range is reached: 31
        // gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
        return static_cast<uint8_t>(value << 3 | value >> 2);
      };
      const Argb color{kOpaque, field(2), field(1), field(0)};
      storeLittle(out, kToAyuv ? std::bit_cast<uint32_t>(toAyuv(color)) : std::bit_cast<uint32_t>(color));
    }
  }
}

/// Grey of 2 and 4 bits, spread evenly over the levels as PNG defines it: a sample v of d bits shows
/// v x 255 / (2^d - 1). The exported level tables are not even, and stay as their callers know them.
template <bool kToAyuv>
void readEvenGray(const uint8_t* source, uint8_t* dest, uint32_t destStride, const UTIL_SIZE*, const UTIL_RECT* rect,
                  uint8_t step, uint8_t bits, int32_t sourceStride) {
  const unsigned largest = (1u << bits) - 1;
  // The division is exact for both sizes: 255 / 3 = 85 for 2 bits and 255 / 15 = 17 for 4 bits, so
  // the largest sample becomes exactly 255.
  const unsigned unit = kOpaque / largest;
  for (ptrdiff_t y = 0; y < rect->height; ++y) {
    const uint8_t* in = source + (rect->y + y) * step * sourceStride;
    uint8_t* out = dest + static_cast<size_t>(y) * destStride;
    for (size_t x = rect->x, end = x + rect->width; x < end; ++x, out += kWorkingPixelBytes) {
      const size_t bit = x * step * bits;
      // With 2-bit samples, step 1 and x 5, bit is 10: the sample is in byte 1, which is shifted
      // right by 8 - 2 - 2 = 4 and masked with 3.
      const auto level = static_cast<uint8_t>((in[bit / 8] >> (8 - bits - bit % 8) & largest) * unit);
      const Argb color{kOpaque, level, level, level};
      storeLittle(out, kToAyuv ? std::bit_cast<uint32_t>(toAyuv(color)) : std::bit_cast<uint32_t>(color));
    }
  }
}

// One layout with its reader for each working format. The readers share a signature whose only
// extra argument is the source stride, so a layout that needs a palette or a bit count cannot go
// here.
struct DirectLayout {
  UTIL_COLORMODE layout;
  PIXCONV_STRIDED_READER* toArgb;
  PIXCONV_STRIDED_READER* toAyuv;
};

constexpr DirectLayout kDirectLayouts[] = {
    {UTIL_COLORMODE_ARGB8888, CopyFromCanvas_argb8888_argb8888, CopyFromCanvas_argb8888_ayuv4444},
    {UTIL_COLORMODE_RGB888, CopyFromCanvas_rgb888_argb8888, CopyFromCanvas_rgb888_ayuv4444},
    {UTIL_COLORMODE_RGBA8888, CopyFromCanvas_rgba8888_argb8888, CopyFromCanvas_rgba8888_ayuv4444},
    {UTIL_COLORMODE_BGR888, CopyFromCanvas_bgr888_argb8888, CopyFromCanvas_bgr888_ayuv4444},
    {UTIL_COLORMODE_BGRA8888, CopyFromCanvas_bgra8888_argb8888, CopyFromCanvas_bgra8888_ayuv4444},
    {kRgbeLayout, CopyFromCanvas_rgbe8888_argb8888, CopyFromCanvas_rgbe8888_ayuv4444},
    {UTIL_COLORMODE_RGB161616, CopyFromCanvas_rgb161616_argb8888, CopyFromCanvas_rgb161616_ayuv4444},
    {UTIL_COLORMODE_RGBA16161616, CopyFromCanvas_rgba16161616_argb8888, CopyFromCanvas_rgba16161616_ayuv4444},
    {UTIL_COLORMODE_GRAYALPHA88, CopyFromCanvas_grayalpha88_argb, CopyFromCanvas_grayalpha88_ayuv},
    {UTIL_COLORMODE_GRAYALPHA1616, CopyFromCanvas_grayalpha1616_argb, CopyFromCanvas_grayalpha1616_ayuv},
    {UTIL_COLORMODE_RGB565, CopyFromCanvas_rgb565_argb8888, CopyFromCanvas_rgb565_ayuv4444},
    {UTIL_COLORMODE_RGB15, readRgb15<false>, readRgb15<true>},
};

/// Of a grey or palette layout. Files pack their indices, whereas images of the palette modes do not.
uint8_t sampleBits(UTIL_COLORMODE layout) {
  // These modes are named by their number of colours, so COLOR16 means 4 bits and not 16.
  switch (layout) {
    case UTIL_COLORMODE_COLOR2: return 1;
    case UTIL_COLORMODE_COLOR4: return 2;
    case UTIL_COLORMODE_COLOR16: return 4;
    default: return static_cast<uint8_t>(util_getPixelBitSize(layout));
  }
}

void convert(const Raster& raster, const UTIL_RECT& rect, uint8_t step, const RegionTarget& target) {
  // The caller has let only the two working formats through, so anything but ARGB8888 is AYUV4444
  // here.
  const bool toArgb = target.mode == UTIL_COLORMODE_ARGB8888;
  const auto stride = static_cast<int32_t>(raster.stride);
  // Supplies the arguments that the readers have in common; each branch below adds the rest in the
  // order that its own readers take them.
  const auto read = [&](auto* argbReader, auto* ayuvReader, auto... rest) {
    (toArgb ? argbReader : ayuvReader)(raster.pixels, target.pixels, target.stride, &raster.size, &rect, step, rest...);
  };

  const auto* direct = std::ranges::find(kDirectLayouts, raster.layout, &DirectLayout::layout);
  if (direct != std::end(kDirectLayouts)) return read(direct->toArgb, direct->toAyuv, stride);

  const auto bits = sampleBits(raster.layout);
  if (raster.palette == nullptr && (bits == 2 || bits == 4)) {
    read(readEvenGray<false>, readEvenGray<true>, bits, stride);
  } else if (raster.palette == nullptr) {
    read(CopyFromCanvas_gray_argb_rev, CopyFromCanvas_gray_ayuv_rev, bits, stride);
  } else if (raster.layout == UTIL_COLORMODE_COLOR256 && raster.alphas.empty()) {
    // Whole-byte indices without alphas use the readers that know a single transparent index.
    // Packed indices, or a list of alphas, go to the general readers below, which are not given
    // transparentIndex.
    read(CopyFromCanvas_color256_argb8888_transparency, CopyFromCanvas_color256_ayuv4444_transparency, stride,
         raster.palette, raster.transparentIndex);
  } else {
    read(copyFromCanvas_color_argb8888_rev, copyFromCanvas_color_ayuv4444_rev, bits, stride, raster.palette,
         uint32_t{sizeof(RgbPalette)}, raster.alphas.data(), static_cast<uint32_t>(raster.alphas.size()));
  }
}

}  // namespace

UTIL_RECT clipToReduced(const UTIL_RECT& rect, UTIL_SIZE size, int step) {
  if (rect.x < 0 || rect.y < 0 || size.width < 1 || size.height < 1 || step < 1) return {};
  // A side of 100 at step 8 reduces to 13, so a rectangle from x 10 keeps at most 3 columns. One
  // from x 20 gets a width of at most -7, which counts as empty.
  return {rect.x, rect.y, std::min(rect.width, reducedSide(size.width, step) - rect.x),
          std::min(rect.height, reducedSide(size.height, step) - rect.y)};
}

UTIL_RECT copyRegion(const Raster& raster, const UTIL_RECT& rect, uint8_t step, const RegionTarget& target) {
  const UTIL_RECT inside = clipToReduced(rect, raster.size, step);
  if (isEmpty(inside) || raster.pixels == nullptr || !isWorkingFormat(target.mode)) return {};
  convert(raster, inside, step, target);
  return inside;
}

}  // namespace fotoquel
