/*
 * Allocates planar YUV bands, and turns their planes into AYUV words or 4:2:0 planes. Creation
 * reads the factor nibbles of a spacing into a table of divisors; plane sizes, the copy to AYUV
 * and decimation take their steps from such a table. Conversion to 4:2:0 either points the
 * destination's record at the source's planes or writes samples through it, so a converted band
 * may need its source to stay alive.
 */
#include "fotoquel/pixel/scanline.h"

#include <algorithm>

#include "fotoquel/foundation/fixed_math.h"
#include "foundation/cpp_helpers/owned.h"
#include "foundation/cpp_helpers/plane.h"
#include "pixel/color_forms.h"
#include "pixel/convert.h"
#include "pixel/sampling_factors.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kAlignment = 16;

/// The public record may come to show another band's planes, so ownership is kept apart from it.
struct Band : ZOLSCANLINE {
  ZOLSCANLINE_SAMPLING table;
  OwnedArray<uint8_t> planes;
  OwnedArray<uint8_t> conversionPlanes;
};

/// Fills in the table, and returns the width of an MCU.
uint32_t describeSampling(ORBA_COLORSPACING spacing, ZOLSCANLINE_SAMPLING& table) {
  // For 0x221111 the factors are 2x2, 1x1 and 1x1: the divisors become 1, 2, 2 both ways and the
  // MCU 16 wide.
  uint32_t widest = 0;
  uint32_t tallest = 0;
  table = {0, spacing};
  // The counter is the table's own field, so it ends at the first component with a zero factor,
  // and the divisions below never meet a zero.
  for (uint32_t& count = table.componentCount; count < UTIL_MAX_PLANES; ++count) {
    widest = std::max(widest, horizontalFactor(spacing, count));
    tallest = std::max(tallest, verticalFactor(spacing, count));
    if (horizontalFactor(spacing, count) == 0 || verticalFactor(spacing, count) == 0) break;
  }
  for (uint32_t i = 0; i < table.componentCount; ++i) {
    table.horizontalDivisor[i] = widest / horizontalFactor(spacing, i);
    table.verticalDivisor[i] = tallest / verticalFactor(spacing, i);
    table.horizontalShift[i] = zolmath_ilog2(table.horizontalDivisor[i]);
    table.verticalShift[i] = zolmath_ilog2(table.verticalDivisor[i]);
  }
  return widest * kBlockSide;
}

UTIL_COLORMODE colorModeOf(ORBA_COLORSPACING spacing) {
  switch (spacing) {
    case ORBA_COLORSPACING_YUV420: return UTIL_COLORMODE_YUV420P;
    case ORBA_COLORSPACING_YUV422: return UTIL_COLORMODE_YUV422P;
    case ORBA_COLORSPACING_YUV444: return UTIL_COLORMODE_YUV444P;
    default: return UTIL_COLORMODE_OTHER_YUV;
  }
}

/// Gives `bitmap` the band's planes, one after the other in `memory`.
ZOLERROR allocatePlanes(const Band& band, OwnedArray<uint8_t>& memory, QXBITMAP& bitmap) {
  const ZOLSCANLINE_SAMPLING& table = band.table;
  std::array<uint64_t, UTIL_MAX_PLANES + 1> offsets{};
  for (uint32_t i = 0; i < table.componentCount; ++i) {
    bitmap.planes[i].scanline = divideUp(band.alignedWidth, table.horizontalDivisor[i]);
    const uint64_t bytes =
        sizeProduct(bitmap.planes[i].scanline, divideUp(band.alignedHeight, table.verticalDivisor[i]));
    if (bytes > INT32_MAX) return ZOLERR_NO_MEMORY;
    offsets[i + 1] = offsets[i] + bytes;
  }
  ZOL_TRY(memory.allocate(offsets[table.componentCount]));
  // A 4:0:0 conversion relies on this: it supplies luma alone and leaves the chroma planes as
  // filled here.
  std::ranges::fill(memory, kNeutralChroma);
  for (uint32_t i = 0; i < table.componentCount; ++i) bitmap.planes[i].data = memory.data() + offsets[i];
  return ZOLERR_OK;
}

/// Puts each sample into one channel of `repeat` pixels.
void spread(const uint8_t* samples, uint32_t repeat, uint8_t* channel, uint32_t width) {
  // The inner loop advances x, so `repeat` must not be zero. Width 5 with repeat 2 reads three
  // samples and writes 2, 2 and 1 pixels.
  for (uint32_t x = 0; x < width; ++samples) {
    const uint8_t sample = *samples;
    for (const uint32_t end = std::min(x + repeat, width); x < end; ++x)
      channel[size_t{x} * kWorkingPixelBytes] = sample;
  }
}

void averageChroma(const QXBITMAP& source, const QXBITMAP& dest) {
  for (uint32_t plane = 1; plane < kYuvPlanes; ++plane) {
    for (int y = 0; y < dest.height / 2; ++y) {
      const uint8_t* upper = rowOf(source.planes[plane], 2 * y);
      const uint8_t* lower = rowOf(source.planes[plane], 2 * y + 1);
      uint8_t* out = rowOf(dest.planes[plane], y);
      for (int x = 0; x < dest.width / 2; ++x) {
        // The 2 rounds to nearest, halves up: 10, 10, 11 and 11 sum to 42, and 44 >> 2 is 11.
        out[x] = static_cast<uint8_t>((upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1] + 2) >> 2);
      }
    }
  }
}

void decimate(const ZOLSCANLINE& source, const ZOLSCANLINE& dest) {
  for (uint32_t plane = 0; plane < kYuvPlanes; ++plane) {
    const uint32_t across = dest.sampling->horizontalDivisor[plane];
    const uint32_t down = dest.sampling->verticalDivisor[plane];
    // The destination's divisors must be multiples of the source's. From 4:4:0 to 4:2:0, chroma
    // steps by two columns and one row, and luma by one each way.
    const uint32_t columnStep = across / source.sampling->horizontalDivisor[plane];
    const uint32_t rowStep = down / source.sampling->verticalDivisor[plane];
    for (uint32_t y = 0; y < dest.bitmap.height / down; ++y) {
      const uint8_t* in = rowOf(source.bitmap.planes[plane], y * rowStep);
      uint8_t* out = rowOf(dest.bitmap.planes[plane], y);
      for (uint32_t x = 0; x < dest.bitmap.width / across; ++x) out[x] = in[x * columnStep];
    }
  }
}

}  // namespace

ZOLERROR zolscanline_createYuvPlanar(ORBA_COLORSPACING spacing, int32_t width, int32_t height, int withConversion,
                                     ZOLSCANLINE** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  // From here on a failure leaves null in `out`, which gets the band once its planes are
  // allocated.
  if (width < 0 || height < 0) return ZOLERR_BAD_ARGUMENT;
  Owned<Band> band = allocate<Band>();
  if (!band) return ZOLERR_NO_MEMORY;

  const uint32_t mcuWidth = describeSampling(spacing, band->table);
  // This points into the band itself, so a copy of the public record still depends on this band.
  band->sampling = &band->table;
  // An MCU can be wider than 16: a horizontal factor of 4 makes it 32, and width 100 then becomes
  // 128 rather than 112.
  band->alignedWidth = roundUp<uint32_t>(width, std::max(kAlignment, mcuWidth));
  band->alignedHeight = roundUp<uint32_t>(height, kAlignment);
  band->bitmap = {colorModeOf(spacing), width, height};
  ZOL_TRY(allocatePlanes(*band, band->planes, band->bitmap));
  band->planeMemory = band->planes.data();
  band->lumaPitch = band->bitmap.planes[0].scanline;
  if (withConversion != 0) {
    band->conversion = band->bitmap;
    ZOL_TRY(allocatePlanes(*band, band->conversionPlanes, band->conversion));
  }
  *out = band.release();
  return ZOLERR_OK;
}

// The pointer must come from the create function, as the cast assumes a Band. The planes are freed
// through their owners, whatever the public record shows by then.
void zolscanline_destroy(ZOLSCANLINE* band) { destroy(static_cast<Band*>(band)); }

void zolscanline_copyScanlineToImage_yuvp_ayuv4444(const QXBITMAP* band, const ZOLSCANLINE_SAMPLING* sampling,
                                                   const QXBITMAP* target) {
  const auto width = static_cast<uint32_t>(band->width);
  const uint32_t planes = std::min(sampling->componentCount, uint32_t{kYuvPlanes});
  // Luma nearly always has full resolution, and then goes in together with the constant channels.
  const bool fullLuma = planes > 0 && sampling->horizontalDivisor[0] == 1;
  for (int y = 0; y < band->height; ++y) {
    const auto samples = [&](uint32_t plane) {
      // Integer division repeats rows: with a divisor of 2, rows 0 and 1 both read chroma row 0.
      return rowOf(band->planes[plane], y / sampling->verticalDivisor[plane]);
    };
    uint8_t* out = rowOf(target->planes[0], y);
    if (fullLuma) {
      // This writes whole words, so it has to come before spread(), which replaces single bytes.
      convertRow<Into<Ayuv4444>>(PixelRow<Gray8>{samples(0)}, 0, band->width, out, y);
    } else {
      convertRow<Into<Ayuv4444>>([](ptrdiff_t) { return Gray{kOpaque, kNeutralChroma}; }, 0, band->width, out, y);
    }
    for (uint32_t plane = fullLuma ? 1 : 0; plane < planes; ++plane) {
      spread(samples(plane), sampling->horizontalDivisor[plane], out + Ayuv4444::kOffsets[1 + plane], width);
    }
  }
}

void zolscanline_convertYuvPlanarYuv420P(const ZOLSCANLINE* source, ZOLSCANLINE* dest) {
  QXBITMAP& bitmap = dest->bitmap;
  switch (source->sampling->colorSpacing) {
    // The planes are borrowed, while dest's own memory stays with its Band.
    case ORBA_COLORSPACING_YUV420: bitmap = source->bitmap; break;
    case ORBA_COLORSPACING_YUV422:
      bitmap = source->bitmap;
      // Chroma has full height here, so a doubled pitch skips every second row without a copy: at
      // pitch 8, row 1 is read at byte 16, the source's row 2.
      bitmap.planes[1].scanline *= 2;
      bitmap.planes[2].scanline *= 2;
      break;
    case ORBA_COLORSPACING_YUV400: bitmap.planes[0].data = source->bitmap.planes[0].data; break;
    case ORBA_COLORSPACING_YUV444:
      // One copy takes the padding along with the rows, which needs equal luma pitches.
      std::copy_n(source->bitmap.planes[0].data, size_t{bitmap.planes[0].scanline} * bitmap.height,
                  bitmap.planes[0].data);
      averageChroma(source->bitmap, bitmap);
      break;
    case ORBA_COLORSPACING_YUV440: decimate(*source, *dest); break;
    // Other spacings leave dest as it was, and the caller is not told.
    default: break;
  }
}

void zolscanline_convert(const ZOLSCANLINE* source, ZOLSCANLINE* dest) {
  switch (source->bitmap.colorMode) {
    case UTIL_COLORMODE_YUV420P:
    case UTIL_COLORMODE_YUV422P:
    case UTIL_COLORMODE_YUV422RP:
    case UTIL_COLORMODE_YUV444P:
    case UTIL_COLORMODE_OTHER_YUV: zolscanline_convertYuvPlanarYuv420P(source, dest); break;
    default: break;
  }
}
