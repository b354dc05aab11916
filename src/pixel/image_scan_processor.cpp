// The scan processor that writes bands into a picture of fixed size.
#include <algorithm>
#include <array>

#include "fotoquel/pixel/region.h"
#include "fotoquel/pixel/scan_processor.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/cpp_helpers/plane.h"
#include "pixel/band_reduction.h"
#include "pixel/convert.h"
#include "pixel/yuv_layouts.h"

using namespace fotoquel;

namespace {

// What one processor remembers between its callbacks. Creation sets the target, start sets the
// reduction and the heights, each band moves `nextRow` on, and finish fills what lies below it.
// Start must run before the first band: with a decoded height of 0, any band would count as the
// last.
struct IMAGESCANPROC {
  // A copy of the caller's descriptor. The pixels it points to are not owned and must outlive the
  // processor.
  QXBITMAP target;
  // Kept from one band to the next, and dropped when a new picture starts.
  OwnedBitmap temporary;
  Reduction reduction;
  // Counted in rows as the decoder delivers them, after its own reduction, and so comparable with
  // a band's `firstRow`.
  int32_t decodedHeight = 0;
  int32_t nextRow = 0;  ///< The first target row that no band has reached.

  /// Runs `step` with the address of the temporary, which it may replace.
  template <class Step>
  ZOLERROR withTemporary(Step step) {
    // The step works on a raw pointer that it may exchange, so ownership is given up for the call.
    // It is taken back before the result is returned, also when the step failed; leaving in
    // between would leak the bitmap.
    QXBITMAP* bitmap = temporary.release();
    const ZOLERROR result = step(&bitmap);
    temporary.reset(bitmap);
    return result;
  }
};

IMAGESCANPROC& processorOf(void* context) { return *static_cast<IMAGESCANPROC*>(context); }

// Mid grey lies between two levels. RGB of eight bits takes the upper one; luma the lower, and so does RGB565, whose
// word 0x7BEF is the nearest to it below.
constexpr uint8_t kUpperMidGray = 128;
// Cut to five, six and five bits, 127 gives 15, 31 and 15, which make up 0x7BEF. From 128 they
// would be 16, 32 and 16.
constexpr uint8_t kLowerMidGray = 127;

// Fills the target from row `top` down to its end, and does nothing when `top` equals the height.
// Format and level are template arguments so that each instance fits the function pointer in the
// table.
template <class Layout, uint8_t Level>
void fillGray(const QXBITMAP& target, int top) {
  // A source as convert.h defines it: row number to row, column to pixel. It ignores both numbers,
  // so the rectangle below can start at row 0 while the destination starts at `top`.
  const auto gray = [](ptrdiff_t) { return [](ptrdiff_t) { return Gray{kOpaque, Level}; }; };
  convertRect<Into<Layout>>(gray, {0, 0, target.width, target.height - top},
                            destinationAt<Layout>(target.planes[0].data, target.planes[0].scanline, 0, top));
}

/// The band modes that have converters. A band of any other becomes the last.
constexpr std::array<UTIL_COLORMODE, 4> kBandModes{UTIL_COLORMODE_YUV420P, UTIL_COLORMODE_YUV422P,
                                                   UTIL_COLORMODE_YUV444P, UTIL_COLORMODE_AYUV4444};

// Both arrays run parallel to kBandModes, and one index chooses from either. A change in the order
// or number of band modes must be repeated in every row of the table below.
struct InterleavedTarget {
  UTIL_COLORMODE mode;
  void (*fillGray)(const QXBITMAP& target, int top);
  std::array<PIXCONV_REGION_CONVERTER*, kBandModes.size()> unscaled;
  std::array<PIXCONV_SCALED_CONVERTER*, kBandModes.size()> scaled;
};

// RGB565 is served by the FD converters, the same family that converter_table.cpp uses for ordered
// dithering. YUV420P is absent because it has callbacks of its own.
constexpr InterleavedTarget kInterleavedTargets[] = {
    {UTIL_COLORMODE_ARGB8888,
     fillGray<Argb8888, kUpperMidGray>,
     {pixconv_YUV420PToARGB8888, pixconv_YUV422PToARGB8888, pixconv_YUV444PToARGB8888, pixconv_AYUV4444ToARGB8888},
     {pixconv_YUV420PToARGB8888_scaled, pixconv_YUV422PToARGB8888_scaled, pixconv_YUV444PToARGB8888_scaled,
      pixconv_AYUV4444ToARGB8888_scaled}},
    {UTIL_COLORMODE_BGRA8888,
     fillGray<Bgra8888, kUpperMidGray>,
     {pixconv_YUV420PToBGRA8888, pixconv_YUV422PToBGRA8888, pixconv_YUV444PToBGRA8888, pixconv_AYUV4444ToBGRA8888},
     {pixconv_YUV420PToBGRA8888_scaled, pixconv_YUV422PToBGRA8888_scaled, pixconv_YUV444PToBGRA8888_scaled,
      pixconv_AYUV4444ToBGRA8888_scaled}},
    {UTIL_COLORMODE_RGBA8888,
     fillGray<Rgba8888, kUpperMidGray>,
     {pixconv_YUV420PToRGBA8888, pixconv_YUV422PToRGBA8888, pixconv_YUV444PToRGBA8888, pixconv_AYUV4444ToRGBA8888},
     {pixconv_YUV420PToRGBA8888_scaled, pixconv_YUV422PToRGBA8888_scaled, pixconv_YUV444PToRGBA8888_scaled,
      pixconv_AYUV4444ToRGBA8888_scaled}},
    {UTIL_COLORMODE_AYUV4444,
     fillGray<Ayuv4444, kLowerMidGray>,
     {pixconv_YUV420PToAYUV4444, pixconv_YUV422PToAYUV4444, pixconv_YUV444PToAYUV4444, pixconv_AYUV4444ToAYUV4444},
     {pixconv_YUV420PToAYUV4444_scaled, pixconv_YUV422PToAYUV4444_scaled, pixconv_YUV444PToAYUV4444_scaled,
      pixconv_AYUV4444ToAYUV4444_scaled}},
    {UTIL_COLORMODE_RGB565,
     fillGray<Rgb565, kLowerMidGray>,
     {pixconv_YUV420PToRGB565FD, pixconv_YUV422PToRGB565FD, pixconv_YUV444PToRGB565FD, pixconv_AYUV4444ToRGB565FD},
     {pixconv_YUV420PToRGB565FD_scaled, pixconv_YUV422PToRGB565FD_scaled, pixconv_YUV444PToRGB565FD_scaled,
      pixconv_AYUV4444ToRGB565FD_scaled}},
};

const InterleavedTarget* findInterleavedTarget(UTIL_COLORMODE mode) {
  // The alias is resolved here, so callers can pass a target's mode as it stands. A null result
  // means that the mode cannot be an interleaved target.
  const auto* found = std::ranges::find(kInterleavedTargets, util_getColorModeAlias(mode), &InterleavedTarget::mode);
  return found != std::end(kInterleavedTargets) ? found : nullptr;
}

/// A band, and the rows of the target that it fills.
struct Delivery {
  // A copy of the descriptor, so that its height can be cut and its planes exchanged without
  // touching the decoder's band.
  QXBITMAP band;
  UTIL_RECT rect;
};

// Works out where a band lands in the target and records how far the target is filled. It changes
// `nextRow`, so it must be called once for each band, in the order of their rows.
Delivery receive(IMAGESCANPROC& processor, const ZOLSCANLINE& band) {
  const QXBITMAP& target = processor.target;
  const Reduction& reduction = processor.reduction;
  Delivery delivery{band.bitmap};
  UTIL_RECT& rect = delivery.rect;
  imagescanproc_calcOutputRect(band.firstRow, reduction.decoderScale, reduction.boxFactor, band.bitmap.width,
                               band.bitmap.height, target.width, target.height, reduction.yStep, &rect);
  const int32_t rowsLeft = processor.decodedHeight - band.firstRow;
  // With 51 decoded rows in bands of 16, the band from row 48 has 3 rows left and is the last; its
  // height is cut to 3 below.
  const bool last = rowsLeft <= band.bitmap.height;
  // After the last band nothing is left for finish to fill, even where a larger target keeps its
  // old rows.
  processor.nextRow = last ? target.height : rect.y + rect.height;
  if (last) {
    // Below the picture the band still holds rows of the one before, which must not get into the target. A target
    // that is larger than the picture keeps what it held there.
    delivery.band.height = std::max(rowsLeft, 1);
    // Otherwise the last band reaches down to the target's edge, so that rounding leaves no row
    // unwritten: at row 24 of 26 it fills 2. This uses the band's height as just cut, so the two
    // assignments cannot change places.
    rect.height = reduction.targetIsLarger ? std::min(rect.height, delivery.band.height) : target.height - rect.y;
  }
  return delivery;
}

using Yuv420PTarget = YuvRows<kYuv420P, uint8_t>;

/// Copies the samples that fit, and repeats `last` after them.
void copyPadded(const uint8_t* first, ptrdiff_t spacing, int count, uint8_t last, uint8_t* out, int width) {
  // A target narrower than the band takes only its first samples. With 5 samples for a width of 8,
  // the fill at the end writes the last 3.
  count = std::min(count, width);
  if (spacing == 1) {
    std::copy_n(first, count, out);
  } else {
    for (int x = 0; x < count; ++x) out[x] = first[x * spacing];
  }
  std::fill(out + count, out + width, last);
}

/// Writes one plane's row from row `y` of a band in YUV420P, YUV422P or AYUV4444.
void copyPlaneRow(const QXBITMAP& band, int plane, ptrdiff_t y, uint8_t* out, int targetWidth) {
  // `y` counts luma rows for every plane, and the target has one chroma sample for two columns,
  // rounded up.
  const bool chroma = plane != 0;
  const int outWidth = chroma ? divideUp(targetWidth, 2) : targetWidth;
  if (band.colorMode != UTIL_COLORMODE_AYUV4444) {
    // Only YUV420P halves chroma vertically. YUV422P has a chroma row for every luma row, and
    // halving there would stretch the upper half of the colours over the band.
    if (chroma && band.colorMode == UTIL_COLORMODE_YUV420P) y /= 2;
    const uint8_t* row = rowOf(band.planes[plane], y);
    const int count = chroma ? divideUp(band.width, 2) : band.width;
    return copyPadded(row, 1, count, row[count - 1], out, outWidth);
  }
  // AYUV4444 has a single plane, so the sample's position in the pixel stands for the plane. The
  // added one steps over alpha.
  const uint8_t* row = rowOf(band.planes[0], y) + Ayuv4444::kOffsets[1 + plane];
  // Chroma is taken from every second pixel, 8 bytes apart, without averaging the pair.
  const int pixelsPerSample = chroma ? 2 : 1;
  const int count = std::min(band.width, targetWidth) / pixelsPerSample;
  // The repeated sample comes from the last pixel of the last whole group. For a width of 1,
  // chroma has a count of 0, and the maximum keeps the index at pixel 0 instead of one before the
  // row.
  const ptrdiff_t lastPixel = std::max(count * pixelsPerSample - 1, 0);
  copyPadded(row, pixelsPerSample * kWorkingPixelBytes, count, row[lastPixel * kWorkingPixelBytes], out, outWidth);
}

// Clears `*out` before the other checks, so that a failed call leaves null there. Bitmap modes are
// not checked here.
ZOLERROR create(const QXBITMAP* target, ZOLSCANPROC_SCANLINE* scanline, ZOLSCANPROC_END* end, ZOLSCANPROC** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (target == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<IMAGESCANPROC> context = allocate<IMAGESCANPROC>(*target);
  if (!context) return ZOLERR_NO_MEMORY;
  ZOL_TRY(zolscanproc_create(context.get(), imagescanproc_destroy, scanline, imagescanproc_start, end, out));
  // Only now does the processor own the context and free it through imagescanproc_destroy. When
  // the creation above fails, the macro returns early and the local owner frees it.
  context.release();
  return ZOLERR_OK;
}

// Describes an image's buffer without copying it. A YUV420P image has its planes back to back with
// no padding, so its scanline is not used: at 5 by 3 pixels, U starts at byte 15 and V at byte 21,
// after two rows of 3.
QXBITMAP viewOf(const ZOLIMAGE& image) {
  uint8_t* data = image.buffer->data;
  if (image.colorMode != UTIL_COLORMODE_YUV420P)
    return {image.colorMode, image.width, image.height, {{image.scanline, data}}};
  const auto width = static_cast<uint32_t>(image.width);
  const auto height = static_cast<uint32_t>(image.height);
  const uint32_t chromaWidth = divideUp(width, 2);
  uint8_t* u = data + size_t{width} * height;
  uint8_t* v = u + size_t{chromaWidth} * divideUp(height, 2);
  return {image.colorMode, image.width, image.height, {{width, data}, {chromaWidth, u}, {chromaWidth, v}}};
}

}  // namespace

ZOLERROR zolimagescanproc_create(const ZOLIMAGE* image, ZOLSCANPROC** processor) {
  // Passing null on lets one function check the arguments and clear `*processor`.
  if (image == nullptr || image->buffer == nullptr) return zolbitmapscanproc_create(nullptr, processor);
  const QXBITMAP view = viewOf(*image);
  return zolbitmapscanproc_create(&view, processor);
}

ZOLERROR zolbitmapscanproc_create(const QXBITMAP* bitmap, ZOLSCANPROC** processor) {
  if (processor == nullptr) return ZOLERR_BAD_ARGUMENT;
  *processor = nullptr;
  if (bitmap == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Tested first because the table of interleaved targets has no YUV420P and the next check would
  // refuse it.
  if (bitmap->colorMode == UTIL_COLORMODE_YUV420P) return imagescanproc_createYUV420P(bitmap, processor);
  if (findInterleavedTarget(bitmap->colorMode) == nullptr) return ZOLERR_STEP_COLORMODE;
  return imagescanproc_createInterleaved(bitmap, processor);
}

// The band and finish callbacks belong together, as both must write the same kind of target. A
// mode missing from the table is not refused here: its bands would report success and write
// nothing.
ZOLERROR imagescanproc_createInterleaved(const QXBITMAP* target, ZOLSCANPROC** processor) {
  return create(target, imagescanproc_processScanlinesInterleaved, imagescanproc_finishInterleaved, processor);
}

ZOLERROR imagescanproc_createYUV420P(const QXBITMAP* target, ZOLSCANPROC** processor) {
  return create(target, imagescanproc_processScanlinesYUV420P, imagescanproc_finishYUV420P, processor);
}

void imagescanproc_destroy(void* context) { destroyErased<IMAGESCANPROC>(context); }

ZOLERROR imagescanproc_start(void* context, int32_t width, int32_t height, uint32_t maxScale, ORBA_COLORSPACING,
                             uint32_t* scale) {
  IMAGESCANPROC& processor = processorOf(context);
  const QXBITMAP& target = processor.target;
  // Zero and negative sizes are turned away here because planReduction requires positive ones, and
  // a zero limit leaves no scale to choose.
  if (scale == nullptr || maxScale == 0 || std::min({width, height, target.width, target.height}) <= 0)
    return ZOLERR_BAD_ARGUMENT;
  processor.reduction = planReduction({width, height}, {target.width, target.height}, maxScale,
                                      target.colorMode == UTIL_COLORMODE_YUV420P);
  *scale = processor.reduction.decoderScale;
  // Rounded up, since a partly filled last row is still delivered: 101 rows at a scale of 4 become
  // 26.
  processor.decodedHeight = static_cast<int32_t>(divideUp<uint32_t>(height, *scale));
  processor.nextRow = 0;
  // The processor can be started again for another picture, whose first band then begins without a
  // bitmap left from the one before.
  processor.temporary.reset();
  return ZOLERR_OK;
}

ZOLERROR imagescanproc_fillIn(const QXBITMAP* band, uint32_t boxFactor, const UTIL_RECT* output, const UTIL_RECT* clip,
                              uint32_t xStep, uint32_t inverseXStep, float yStep, int32_t rowOffset,
                              const ZOLSCANLINE_SAMPLING* sampling, QXBITMAP** temporary, const QXBITMAP* target) {
  const InterleavedTarget* converters = findInterleavedTarget(target->colorMode);
  if (converters == nullptr) return ZOLERR_OK;
  // The search leaves out the last element, so a band of an unlisted mode ends at its index, 3,
  // and is handled as AYUV4444. The index is therefore valid for both converter arrays.
  const size_t source = std::find(kBandModes.begin(), kBandModes.end() - 1, band->colorMode) - kBandModes.begin();
  QXBITMAP reduced = *band;
  // Must precede the conversion, as it changes size, planes and possibly the mode of `reduced`.
  // The result may point into `*temporary`, which has to stay alive until the converter returns.
  ZOL_TRY(reduceBand(reduced, *sampling, boxFactor, kBandModes[source] == UTIL_COLORMODE_AYUV4444, temporary));
  // A step of 0 means that box reduction already gave the final size, so pixels go over one to one
  // and `output` is not used.
  if (xStep == 0) {
    converters->unscaled[source](&reduced, clip->x, clip->y, clip->width, clip->height, target);
  } else {
    converters->scaled[source](&reduced, output, clip, xStep, inverseXStep, yStep, rowOffset, target);
  }
  return ZOLERR_OK;
}

ZOLERROR imagescanproc_processScanlinesInterleaved(void* context, ZOLSCANLINE* band) {
  constexpr uint32_t kUnreadInverseStep = 0;
  IMAGESCANPROC& processor = processorOf(context);
  const Reduction& reduction = processor.reduction;
  const Delivery delivery = receive(processor, *band);
  // The converter sees the band after box reduction, so its first row is counted in those rows
  // too: decoded row 48 with a box factor of 2 is row 24.
  const int32_t rowOffset = band->firstRow / static_cast<int32_t>(reduction.boxFactor);
  return processor.withTemporary([&](QXBITMAP** temporary) {
    return imagescanproc_fillIn(&delivery.band, reduction.boxFactor, &delivery.rect, &delivery.rect, reduction.xStep,
                                kUnreadInverseStep, reduction.yStep, rowOffset, band->sampling, temporary,
                                &processor.target);
  });
}

ZOLERROR imagescanproc_processScanlinesYUV420P(void* context, ZOLSCANLINE* band) {
  IMAGESCANPROC& processor = processorOf(context);
  // The row copy below can crop and pad but not resample. Refusing before receive leaves `nextRow`
  // as it was.
  if (processor.reduction.xStep != 0) return ZOLERR_NOT_SUPPORTED;
  Delivery delivery = receive(processor, *band);
  QXBITMAP& source = delivery.band;
  // These are the planar modes that copyPlaneRow reads directly. Others, YUV444P among them, are
  // first turned into AYUV4444.
  const bool direct = source.colorMode == UTIL_COLORMODE_YUV420P || source.colorMode == UTIL_COLORMODE_YUV422P;
  ZOL_TRY(processor.withTemporary([&](QXBITMAP** temporary) {
    return reduceBand(source, *band->sampling, processor.reduction.boxFactor, !direct, temporary);
  }));

  const Yuv420PTarget target(processor.target);
  const int width = processor.target.width;
  for (int j = 0; j < delivery.rect.height; ++j) {
    // A height that is rounded up to even asks for one row more than the picture has.
    const int sourceRow = std::min(j, source.height - 1);
    const int y = delivery.rect.y + j;
    copyPlaneRow(source, 0, sourceRow, target(y).lumaRow, width);
    // Two luma rows share one chroma row, written with the even one. The test is on the target's
    // row and not on `j`, so a band that starts at an odd row leaves alone the chroma its
    // predecessor wrote.
    if (y % 2 != 0) continue;
    copyPlaneRow(source, 1, sourceRow, target(y).uRow, width);
    copyPlaneRow(source, 2, sourceRow, target(y).vRow, width);
  }
  return ZOLERR_OK;
}

ZOLERROR imagescanproc_finishInterleaved(void* context) {
  const IMAGESCANPROC& processor = processorOf(context);
  const InterleavedTarget* target = findInterleavedTarget(processor.target.colorMode);
  // True when the picture ended before its last band arrived. The rows below the last delivered
  // one become grey instead of keeping old contents.
  if (target != nullptr && processor.nextRow < processor.target.height)
    target->fillGray(processor.target, processor.nextRow);
  return ZOLERR_OK;
}

ZOLERROR imagescanproc_finishYUV420P(void* context) {
  const IMAGESCANPROC& processor = processorOf(context);
  const Yuv420PTarget target(processor.target);
  const int width = processor.target.width;
  // If the bands ended before row 7, chroma for rows 6 and 7 is already there from row 6. Row 7
  // then gets grey luma only, and neutral chroma starts with row 8.
  for (int y = processor.nextRow; y < processor.target.height; ++y) {
    std::fill_n(target(y).lumaRow, width, kLowerMidGray);
    if (y % 2 != 0) continue;
    std::fill_n(target(y).uRow, divideUp(width, 2), kNeutralChroma);
    std::fill_n(target(y).vRow, divideUp(width, 2), kNeutralChroma);
  }
  return ZOLERR_OK;
}
