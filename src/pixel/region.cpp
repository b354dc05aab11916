/*
 * Converts rectangles between bitmap layouts, with optional dithering or scaling. Each entry point
 * pairs a source type, which yields rows of pixels, with a target type, which stores them. Most go
 * through exact, compact or clipped, which settle the source stride and the size before place
 * finds the destination and picks the vector width. The scaled ones wrap the source in a resampler
 * and call convertRect themselves. Except where a source rectangle or a scale is given, the
 * rectangle's position applies to the target alone and the source is read from its top left
 * corner.
 */
#include "fotoquel/pixel/region.h"

#include <algorithm>

#include "foundation/simd/cpu.h"
#include "pixel/convert.h"
#include "pixel/ordered_dither.h"
#include "pixel/yuv420_avx2.h"
#include "pixel/yuv_layouts.h"

using namespace fotoquel;

namespace {

// Names SevenBitForm outright, so these converters do not depend on the default form of Into.
template <class Layout>
using Fast = Into<Layout, SevenBitForm>;

// origin is a position in the source, while rect.x and rect.y are a position in the target. Only
// plane 0 of the target is written.
template <class Target, class Source>
void place(Source source, UTIL_POINT origin, const UTIL_RECT& rect, const QXBITMAP& target) {
  // Clipping can leave a size of zero or less. A rectangle at x 120 in a target 100 wide arrives
  // here with width -20 at most.
  if (rect.width <= 0 || rect.height <= 0) return;
  const QXBITMAP_SLOT& plane = target.planes[0];
  const UTIL_RECT area{origin.x, origin.y, rect.width, rect.height};
  const auto dest = destinationAt<typename Target::Layout>(plane.data, plane.scanline, rect.x, rect.y);
  // Pairs of source and target without a wide version skip this block at compile time and use the
  // plain call at the end.
  if constexpr (avx2::ConvertsWide<Source, Target>) {
    return withBestVectors([=](auto vectors) {
      // The argument carries its value in its type, which lets the test be made at compile time.
      // Each instantiation of the lambda then holds just one of the two calls.
      if constexpr (vectors == Vectors::kAvx2) {
        avx2::convertRect420<Target>(source, area, dest);
      } else {
        convertRect<Target>(source, area, dest);
      }
    });
  }
  convertRect<Target>(source, area, dest);
}

// Does not clip: the caller must give a rectangle that fits both the target and the source.
template <class Source, class Target>
void exact(const QXBITMAP& source, const UTIL_RECT& rect, const QXBITMAP& target) {
  place<Target>(Source(source), {}, rect, target);
}

// Reads the source as a packed block exactly rect.width pixels wide and ignores the scanline the
// bitmap declares. Like exact, it leaves the rectangle unclipped.
template <class Source, class Target>
void compact(const QXBITMAP& source, const UTIL_RECT& rect, const QXBITMAP& target) {
  place<Target>(Source(source.planes[0].data, compactStride(rect.width)), {}, rect, target);
}

template <class Source, class Target>
void clipped(const QXBITMAP& source, UTIL_RECT rect, const QXBITMAP& target, UTIL_POINT origin = {}) {
  // Trims the right and bottom edges against the target only. With a target 100 wide, x 90 and
  // width 16 leave 10 columns. A negative x or y is not corrected, and the source must cover what
  // remains.
  rect.width = std::min(rect.width, target.width - rect.x);
  rect.height = std::min(rect.height, target.height - rect.y);
  place<Target>(Source(source), origin, rect, target);
}

// Takes both bitmaps by value, so the changed scanlines stay out of the caller's structures.
void copyWords(QXBITMAP source, const UTIL_RECT& rect, QXBITMAP target) {
  for (QXBITMAP* bitmap : {&source, &target}) {
    // Keeps each row at a whole number of four-byte pixels from the first: a scanline of 402 is
    // used as 400.
    bitmap->planes[0].scanline = roundDown(bitmap->planes[0].scanline, kWorkingPixelBytes);
  }
  exact<PixelRows<Ayuv4444>, Fast<Ayuv4444>>(source, rect, target);
}

// The number of columns comes from source.width; rect supplies the position and the height, and
// its width is not used. The target needs room for that many columns.
void copyYuv422P(const QXBITMAP& source, const UTIL_RECT& rect, const QXBITMAP& target) {
  const YuvRows<kYuv422P> from(source);
  const YuvRows<kYuv422P, uint8_t> to(target);
  // Two luma samples share one u and one v, so the start must be even: x 5 becomes 4 and its
  // chroma begins at 2.
  const int x = roundDown(rect.x, 2);
  // An odd last column is left out: width 7 gives 3 pairs, or 6 luma samples.
  const int pairs = source.width / 2;
  for (int j = 0; j < rect.height && pairs > 0; ++j) {
    const auto in = from(j);
    const auto out = to(rect.y + j);
    std::copy_n(in.lumaRow, 2 * pairs, &out.luma(x));
    std::copy_n(in.uRow, pairs, &out.u(x));
    std::copy_n(in.vRow, pairs, &out.v(x));
  }
}

// The horizontal step is fixed point with 16 fraction bits: 65536 moves one source pixel for each
// target pixel, 32768 doubles the picture.
constexpr int kStepFractionBits = 16;

// Takes the nearest source pixel at or before each position, without blending. The resampler has
// the shape of a source, a row function that returns a pixel function, so convertRect can use it
// like any other.
template <class Source, class Target>
void scaled(Source source, UTIL_RECT output, int targetRow, uint32_t xStep, float yStep, int rowOffset,
            const QXBITMAP& target) {
  const auto resampled = [=](ptrdiff_t y) {
    // rowOffset is the picture row at which the source bitmap begins. For y 10, step 1.5 and
    // offset 4 the source row is 15 - 4 = 11.
    const auto row = source(static_cast<ptrdiff_t>(static_cast<float>(y) * yStep) - rowOffset);
    return [=](ptrdiff_t x) {
      // The product is 64 bits wide because a step of 131072 at x 32768 already reaches 2^32. A
      // step of 98304, or 1.5, at x 3 gives 4.5 and so column 4.
      Ayuv pixel = row(static_cast<ptrdiff_t>(uint64_t{xStep} * static_cast<uint32_t>(x) >> kStepFractionBits));
      // The result is opaque even where the source carries its own alpha.
      pixel.a = kOpaque;
      return pixel;
    };
  };
  if (output.height <= 0) return;
  const auto stride = static_cast<ptrdiff_t>(target.planes[0].scanline);
  // Always fills the target's whole width; output gives only the rows. The source rows follow from
  // output.y, while the bytes go to targetRow, so a strip of a larger picture can land elsewhere
  // in the target.
  convertRect<Target>(resampled, {0, output.y, target.width, output.height},
                      {target.planes[0].data + targetRow * stride, stride, output.y});
}

}  // namespace

// x and y are the position in the target. The converter is variadic because its template list
// contains commas.
#define REGION_CONVERTER(name, ...)                                                                                \
  void name(const QXBITMAP* source, int32_t x, int32_t y, int32_t width, int32_t height, const QXBITMAP* target) { \
    __VA_ARGS__(*source, {x, y, width, height}, *target);                                                          \
  }

// The choice of helper is part of each function's contract: those built on clipped trim the
// rectangle to the target, those on exact or compact rely on the caller for it.
REGION_CONVERTER(pixconv_YUV420PToARGB8888, clipped<YuvRows<kYuv420P>, Fast<Argb8888>>)
REGION_CONVERTER(pixconv_YUV420PToBGRA8888, clipped<YuvRows<kYuv420P>, Fast<Bgra8888>>)
REGION_CONVERTER(pixconv_YUV420PToRGBA8888, clipped<YuvRows<kYuv420P>, Fast<Rgba8888>>)
REGION_CONVERTER(pixconv_YUV422PToARGB8888, clipped<YuvRows<kYuv422P>, Fast<Argb8888>>)
REGION_CONVERTER(pixconv_YUV422PToBGRA8888, clipped<YuvRows<kYuv422P>, Fast<Bgra8888>>)
REGION_CONVERTER(pixconv_YUV422PToRGBA8888, clipped<YuvRows<kYuv422P>, Fast<Rgba8888>>)
REGION_CONVERTER(pixconv_YUV444PToARGB8888, clipped<YuvRows<kYuv444P>, Fast<Argb8888>>)
REGION_CONVERTER(pixconv_YUV444PToBGRA8888, clipped<YuvRows<kYuv444P>, Fast<Bgra8888>>)
REGION_CONVERTER(pixconv_YUV444PToRGBA8888, clipped<YuvRows<kYuv444P>, Fast<Rgba8888>>)
REGION_CONVERTER(pixconv_AYUV4444ToARGB8888, clipped<PixelRows<Ayuv4444>, Fast<Argb8888>>)
REGION_CONVERTER(pixconv_AYUV4444ToBGRA8888, clipped<PixelRows<Ayuv4444>, Fast<Bgra8888>>)
REGION_CONVERTER(pixconv_AYUV4444ToRGBA8888, clipped<PixelRows<Ayuv4444>, Fast<Rgba8888>>)
REGION_CONVERTER(pixconv_YUV420PToAYUV4444, clipped<YuvRows<kYuv420P>, Fast<Ayuv4444>>)
REGION_CONVERTER(pixconv_YUV422PToAYUV4444, clipped<YuvRows<kYuv422P>, Fast<Ayuv4444>>)
REGION_CONVERTER(pixconv_YUV444PToAYUV4444, clipped<YuvRows<kYuv444P>, Fast<Ayuv4444>>)
REGION_CONVERTER(pixconv_YUV420SPToAYUV4444, clipped<YuvRows<kYuv420SP>, Fast<Ayuv4444>>)
REGION_CONVERTER(pixconv_YUV420PToRGB565FD, clipped<YuvRows<kYuv420P>, IntoDithered565>)
REGION_CONVERTER(pixconv_YUV422PToRGB565FD, clipped<YuvRows<kYuv422P>, IntoDithered565>)
REGION_CONVERTER(pixconv_YUV444PToRGB565FD, clipped<YuvRows<kYuv444P>, IntoDithered565>)
REGION_CONVERTER(pixconv_AYUV4444ToRGB565FD, clipped<PixelRows<Ayuv4444>, IntoDithered565>)
REGION_CONVERTER(pixconv_ARGB8888ToRGB565FD, clipped<PixelRows<Argb8888>, IntoDithered565>)
REGION_CONVERTER(ditherYUV420PToRGB565FD_slow, clipped<YuvRows<kYuv420P>, IntoDithered565>)
REGION_CONVERTER(ditherYUV422PToRGB565FD_slow, clipped<YuvRows<kYuv422P>, IntoDithered565>)
REGION_CONVERTER(pixconv_YUV422PToRGB565, exact<YuvRows<kYuv422P>, Fast<Rgb565>>)
REGION_CONVERTER(pixconv_YUV422RPToRGB565, exact<YuvRows<kYuv422RP>, Fast<Rgb565>>)
REGION_CONVERTER(pixconv_YUV422RPToARGB8888, exact<YuvRows<kYuv422RP>, Fast<Argb8888>>)
REGION_CONVERTER(pixconv_YUV422PToARGB8565, exact<YuvRows<kYuv422P>, Fast<Argb8565>>)
REGION_CONVERTER(pixconv_YUV422PToRGBA5658, exact<YuvRows<kYuv422P>, Fast<Rgba5658>>)
REGION_CONVERTER(pixconv_AYUV4444ToARGB8565, compact<PixelRows<Ayuv4444>, Fast<Argb8565>>)
REGION_CONVERTER(pixconv_AYUV4444ToRGBA5658, compact<PixelRows<Ayuv4444>, Fast<Rgba5658>>)
REGION_CONVERTER(pixconv_ARGB8888ToARGB8565, compact<PixelRows<Argb8888>, Fast<Argb8565>>)
REGION_CONVERTER(pixconv_ARGB8888ToRGBA5658, compact<PixelRows<Argb8888>, Fast<Rgba5658>>)
REGION_CONVERTER(pixconv_AYUV4444ToAYUV4444, copyWords)
REGION_CONVERTER(pixconv_YUV422PToYUV422P, copyYuv422P)

void pixconv_YUV420SPToAYUV4444_src(const UTIL_RECT* sourceRect, const QXBITMAP* source, const UTIL_RECT* targetRect,
                                    const QXBITMAP* target) {
  // Only the position of sourceRect counts. The size is that of targetRect after clipping, so
  // nothing is scaled.
  clipped<YuvRows<kYuv420SP>, Fast<Ayuv4444>>(*source, *targetRect, *target, {sourceRect->x, sourceRect->y});
}

// Of clip only y is used, as the first target row to write, and the unnamed second step is
// ignored. Source serves both as template argument and as the constructor that wraps the bitmap.
#define SCALED_CONVERTER(name, Source, Target)                                                                \
  void name(const QXBITMAP* source, const UTIL_RECT* output, const UTIL_RECT* clip, uint32_t xStep, uint32_t, \
            float yStep, int32_t rowOffset, const QXBITMAP* target) {                                         \
    scaled<Source, Target>(Source(*source), *output, clip->y, xStep, yStep, rowOffset, *target);              \
  }

SCALED_CONVERTER(pixconv_YUV420PToARGB8888_scaled, YuvRows<kYuv420P>, Fast<Argb8888>)
SCALED_CONVERTER(pixconv_YUV420PToBGRA8888_scaled, YuvRows<kYuv420P>, Fast<Bgra8888>)
SCALED_CONVERTER(pixconv_YUV420PToRGBA8888_scaled, YuvRows<kYuv420P>, Fast<Rgba8888>)
SCALED_CONVERTER(pixconv_YUV420PToAYUV4444_scaled, YuvRows<kYuv420P>, Fast<Ayuv4444>)
SCALED_CONVERTER(pixconv_YUV420PToRGB565FD_scaled, YuvRows<kYuv420P>, IntoDithered565)
SCALED_CONVERTER(pixconv_YUV422PToARGB8888_scaled, YuvRows<kYuv422P>, Fast<Argb8888>)
SCALED_CONVERTER(pixconv_YUV422PToBGRA8888_scaled, YuvRows<kYuv422P>, Fast<Bgra8888>)
SCALED_CONVERTER(pixconv_YUV422PToRGBA8888_scaled, YuvRows<kYuv422P>, Fast<Rgba8888>)
SCALED_CONVERTER(pixconv_YUV422PToAYUV4444_scaled, YuvRows<kYuv422P>, Fast<Ayuv4444>)
SCALED_CONVERTER(pixconv_YUV422PToRGB565FD_scaled, YuvRows<kYuv422P>, IntoDithered565)
SCALED_CONVERTER(pixconv_YUV444PToARGB8888_scaled, YuvRows<kYuv444P>, Fast<Argb8888>)
SCALED_CONVERTER(pixconv_YUV444PToBGRA8888_scaled, YuvRows<kYuv444P>, Fast<Bgra8888>)
SCALED_CONVERTER(pixconv_YUV444PToRGBA8888_scaled, YuvRows<kYuv444P>, Fast<Rgba8888>)
SCALED_CONVERTER(pixconv_YUV444PToAYUV4444_scaled, YuvRows<kYuv444P>, Fast<Ayuv4444>)
SCALED_CONVERTER(pixconv_YUV444PToRGB565FD_scaled, YuvRows<kYuv444P>, IntoDithered565)
SCALED_CONVERTER(pixconv_AYUV4444ToARGB8888_scaled, PixelRows<Ayuv4444>, Fast<Argb8888>)
SCALED_CONVERTER(pixconv_AYUV4444ToBGRA8888_scaled, PixelRows<Ayuv4444>, Fast<Bgra8888>)
SCALED_CONVERTER(pixconv_AYUV4444ToRGBA8888_scaled, PixelRows<Ayuv4444>, Fast<Rgba8888>)
SCALED_CONVERTER(pixconv_AYUV4444ToAYUV4444_scaled, PixelRows<Ayuv4444>, Fast<Ayuv4444>)
SCALED_CONVERTER(pixconv_AYUV4444ToRGB565FD_scaled, PixelRows<Ayuv4444>, IntoDithered565)
