/*
 * Brings converters with several different parameter lists under two plain function pointer types,
 * and finds them by colour mode and working format. A lookup resolves the mode's alias, for a
 * canvas swaps in the dithered mode, then scans a constant table. The pointer it returns is a
 * template instance that takes the bitmap apart and calls the one converter it was made for.
 * Nothing is kept between calls, so the error row of a diffusing writer has to come from the
 * caller. A null pointer is the only sign that a pair is missing, so it must be tested before the
 * call.
 */
#include "pixel/converter_table.h"

#include <array>
#include <concepts>

#include "fotoquel/pixel/canvas_readers.h"
#include "fotoquel/pixel/canvas_writers.h"
#include "fotoquel/pixel/region.h"
#include "pixel/color_forms.h"

namespace fotoquel {
namespace {

/// A bitmap, in the pieces that converters take.
struct Pieces {
  // Copies the descriptor's pointers and strides, not the pixels, so it is cheap enough to build
  // for each block.
  explicit Pieces(const QXBITMAP& bitmap)
      : size{bitmap.width, bitmap.height},
        data(bitmap.planes[0].data),
        stride(static_cast<int32_t>(bitmap.planes[0].scanline)) {
    // Copies the entries of planes the mode does not use as well. Which of them mean something is
    // left to the converter that gets the arrays.
    for (size_t i = 0; i < UTIL_MAX_PLANES; ++i) {
      planes[i] = bitmap.planes[i].data;
      strides[i] = bitmap.planes[i].scanline;
    }
  }

  // Converters receive the address of this member, so the Pieces object must live until the
  // converter returns.
  UTIL_SIZE size;
  uint8_t* data;
  int32_t stride;
  // Entry i here and entry i of `strides` describe the same plane. Planar converters get both
  // arrays; the others get only `data` and `stride`, which repeat plane 0.
  std::array<uint8_t*, UTIL_MAX_PLANES> planes{};
  std::array<uint32_t, UTIL_MAX_PLANES> strides{};
};

// True only when the converter's type is exactly a pointer to Signature, which is therefore a
// function type. No conversion is considered, so a parameter list that differs in one type falls
// through to the last branch of the adapters below.
template <auto Converter, class Signature>
constexpr bool kIs = std::same_as<decltype(Converter), Signature*>;

// Compact rows follow each other without padding: a rectangle 10 pixels wide has a stride of 40
// bytes. The width must not be negative, since it is made unsigned before the multiplication.
uint32_t blockStride(const UTIL_RECT& rect) { return static_cast<uint32_t>(rect.width) * kWorkingPixelBytes; }

// The converter is a template argument and not a captured value, so that every instance is an
// ordinary function and fits BlockReader. The branch is chosen at compile time, and the arguments
// of the others are never checked against this converter.
template <auto Reader>
void readWith(const QXBITMAP& bitmap, uint8_t* block, const UTIL_RECT& rect, uint8_t step) {
  const Pieces source(bitmap);
  if constexpr (kIs<Reader, PIXCONV_STRIDED_READER>) {
    Reader(source.data, block, blockStride(rect), &source.size, &rect, step, source.stride);
  } else if constexpr (kIs<Reader, PIXCONV_COMPACT_READER>) {
    Reader(source.data, block, &source.size, &rect, step, source.stride);
  } else if constexpr (kIs<Reader, PIXCONV_PACKED_YUV_READER>) {
    Reader(source.data, block, &rect, step, source.stride);
  } else if constexpr (kIs<Reader, PIXCONV_PLANAR_YUV_READER>) {
    Reader(source.planes.data(), source.strides.data(), block, &rect, step);
  } else {
    // Takes whatever matched no signature above. Such a reader gets the whole descriptor; one with
    // yet another parameter list fails to compile here and needs a branch of its own.
    Reader(&bitmap, block, &rect, step);
  }
}

// One gray reader serves several depths and is told the depth in bits. Having it as a template
// argument gives each depth a function of its own, so that the table needs no extra column.
template <PIXCONV_GRAY_READER Reader, uint8_t Bits>
void readGray(const QXBITMAP& bitmap, uint8_t* block, const UTIL_RECT& rect, uint8_t step) {
  const Pieces source(bitmap);
  Reader(source.data, block, blockStride(rect), &source.size, &rect, step, Bits, source.stride);
}

void readYuv420SP(const QXBITMAP& source, uint8_t* block, const UTIL_RECT& rect, uint8_t step) {
  // The region converter below is given no step, so it can serve only a step of 1.
  if (step != 1) return CopyFromCanvas_yuv420sp_ayuv4444(&source, block, &rect, step);
  // Describes the caller's compact block as a bitmap, because the converter wants a bitmap on both
  // sides. `rect` places the pixels in the source, while in the block they start at (0, 0): a
  // rectangle at (32, 16) of 8 by 8 pixels fills a block with a scanline of 32 bytes from its
  // first byte.
  const QXBITMAP target{UTIL_COLORMODE_AYUV4444, rect.width, rect.height, {{blockStride(rect), block}}};
  const UTIL_RECT whole{0, 0, rect.width, rect.height};
  pixconv_YUV420SPToAYUV4444_src(&rect, &source, &whole, &target);
}

// The first four kinds of writer get only the address of the block's first plane. They never see
// its scanline or its other planes, which is why their blocks must be compact.
template <auto Writer>
void writeWith(const QXBITMAP& block, const UTIL_RECT& rect, const QXBITMAP& bitmap, uint32_t* errorRow) {
  const Pieces canvas(bitmap);
  const uint8_t* pixels = block.planes[0].data;
  if constexpr (kIs<Writer, PIXCONV_WRITER>) {
    Writer(pixels, canvas.data, &canvas.size, &rect, canvas.stride);
  } else if constexpr (kIs<Writer, PIXCONV_DIFFUSING_WRITER>) {
    // The offset is 0 because `rect` already counts from the canvas's pixel (0, 0). The writer
    // indexes the error row by canvas column and reads one word past the current one: at column 15
    // of a canvas 16 pixels wide it reads word 16, hence the extra word.
    Writer(pixels, &rect, errorRow, canvas.data, 0, canvas.stride);
  } else if constexpr (kIs<Writer, PIXCONV_PACKED_YUV_WRITER>) {
    Writer(pixels, canvas.data, &rect, canvas.stride);
  } else if constexpr (kIs<Writer, PIXCONV_PLANAR_YUV_WRITER>) {
    Writer(pixels, canvas.planes.data(), &rect, canvas.strides.data());
  } else {
    // Passes the block's descriptor itself, so a block with several planes or its own scanlines
    // can be written this way.
    Writer(&block, rect.x, rect.y, rect.width, rect.height, &bitmap);
  }
}

/// An A8R8G8B8 bitmap counts four bytes a pixel in its scanline, but holds them in four planes.
QXBITMAP withPlaneScanline(QXBITMAP bitmap) {
  // The bitmap was taken by value, so the caller's descriptor keeps its scanline. One of 400 bytes
  // for 100 pixels becomes 100, the distance between two rows of a single plane.
  bitmap.planes[0].scanline /= kWorkingPixelBytes;
  return bitmap;
}

// The adjusted descriptor is a temporary that lives until the call has returned, which is long
// enough because readWith keeps no reference to it.
void readA8r8g8b8(const QXBITMAP& source, uint8_t* block, const UTIL_RECT& rect, uint8_t step) {
  readWith<CopyFromCanvas_a8r8g8b8_ayuv4444>(withPlaneScanline(source), block, rect, step);
}

void writeA8r8g8b8(const QXBITMAP& block, const UTIL_RECT& rect, const QXBITMAP& canvas, uint32_t* errorRow) {
  writeWith<CopyToCanvas_ayuv4444_a8r8g8b8>(block, rect, withPlaneScanline(canvas), errorRow);
}

/// The converters of one colour mode, by working format.
template <class Converter>
struct Entry {
  // Must be a mode that util_getColorModeAlias returns or that ditheredMode puts in its place,
  // since lookups compare only those.
  UTIL_COLORMODE mode;
  Converter argb;
  Converter ayuv;
  // Has a default so that rows without such a converter can leave it out. No reader sets it, so
  // asking for a reader into YUV422P gives null.
  Converter yuv422p = nullptr;
};

// Every mode here can be read into AYUV4444, but the YUV modes and several others not into
// ARGB8888. A caller that prefers ARGB8888 must be ready to fall back. A mode may appear only
// once, because the search stops at its first row with a matching column.
constexpr Entry<BlockReader> kReaders[] = {
    {UTIL_COLORMODE_ARGB8888, readWith<CopyFromCanvas_argb8888_argb8888>, readWith<CopyFromCanvas_argb8888_ayuv4444>},
    {UTIL_COLORMODE_AYUV4444, nullptr, readWith<CopyFromCanvas_ayuv4444_ayuv4444>},
    {UTIL_COLORMODE_RGBA8888, readWith<CopyFromCanvas_rgba8888_argb8888>, readWith<CopyFromCanvas_rgba8888_ayuv4444>},
    {UTIL_COLORMODE_BGRA8888, readWith<CopyFromCanvas_bgra8888_argb8888>, readWith<CopyFromCanvas_bgra8888_ayuv4444>},
    {UTIL_COLORMODE_ABGR8888, nullptr, readWith<CopyFromCanvas_abgr8888_ayuv4444>},
    {UTIL_COLORMODE_RGB888, readWith<CopyFromCanvas_rgb888_argb8888>, readWith<CopyFromCanvas_rgb888_ayuv4444>},
    {UTIL_COLORMODE_BGR888, readWith<CopyFromCanvas_bgr888_argb8888>, readWith<CopyFromCanvas_bgr888_ayuv4444>},
    {UTIL_COLORMODE_RGB565, readWith<CopyFromCanvas_rgb565_argb8888>, readWith<CopyFromCanvas_rgb565_ayuv4444>},
    {UTIL_COLORMODE_RGB565G0, nullptr, readWith<CopyFromCanvas_rgb565g0_ayuv4444>},
    {UTIL_COLORMODE_BGR565G0, nullptr, readWith<CopyFromCanvas_bgr565g0_ayuv4444>},
    {UTIL_COLORMODE_BGR565, readWith<CopyFromCanvas_bgr565_argb8888>, readWith<CopyFromCanvas_bgr565_ayuv4444>},
    {UTIL_COLORMODE_GBRG3553, readWith<CopyFromCanvas_gbrg3553_argb8888>, readWith<CopyFromCanvas_gbrg3553_ayuv4444>},
    {UTIL_COLORMODE_RGB3553, nullptr, readWith<CopyFromCanvas_rgb3553_ayuv4444>},
    {UTIL_COLORMODE_GRBG3553, readWith<CopyFromCanvas_grbg3553_argb8888>, readWith<CopyFromCanvas_grbg3553_ayuv4444>},
    {UTIL_COLORMODE_RGB444, readWith<CopyFromCanvas_rgb444_argb8888>, readWith<CopyFromCanvas_rgb444_ayuv4444>},
    {UTIL_COLORMODE_BGR444, readWith<CopyFromCanvas_bgr444_argb8888>, readWith<CopyFromCanvas_bgr444_ayuv4444>},
    {UTIL_COLORMODE_ARGB6666, readWith<CopyFromCanvas_argb6666_argb8888>, readWith<CopyFromCanvas_argb6666_ayuv4444>},
    {UTIL_COLORMODE_GBRGAR264462, readWith<CopyFromCanvas_gbrgar264462_argb8888>,
     readWith<CopyFromCanvas_gbrgar264462_ayuv4444>},
    {UTIL_COLORMODE_BGRA6666, readWith<CopyFromCanvas_bgra6666_argb8888>, readWith<CopyFromCanvas_bgra6666_ayuv4444>},
    {UTIL_COLORMODE_GRAY1, readGray<CopyFromCanvas_gray_argb, 1>, readGray<CopyFromCanvas_gray_ayuv, 1>},
    {UTIL_COLORMODE_GRAY2, readGray<CopyFromCanvas_gray_argb, 2>, readGray<CopyFromCanvas_gray_ayuv, 2>},
    {UTIL_COLORMODE_GRAY4, readGray<CopyFromCanvas_gray_argb, 4>, readGray<CopyFromCanvas_gray_ayuv, 4>},
    {UTIL_COLORMODE_GRAY8, readGray<CopyFromCanvas_gray_argb, 8>, readGray<CopyFromCanvas_gray_ayuv, 8>},
    {UTIL_COLORMODE_A8R8G8B8, nullptr, readA8r8g8b8},
    {UTIL_COLORMODE_YUV420SP, nullptr, readYuv420SP},
    {UTIL_COLORMODE_YVU420SP, nullptr, readWith<CopyFromCanvas_yvu420sp_ayuv4444>},
    {UTIL_COLORMODE_YUV420P, nullptr, readWith<CopyFromCanvas_yuv420p_ayuv4444>},
    {UTIL_COLORMODE_YUV422P, nullptr, readWith<CopyFromCanvas_yuv422p_ayuv4444>},
    {UTIL_COLORMODE_YUV422SP, nullptr, readWith<CopyFromCanvas_yuv422sp_ayuv4444>},
    {UTIL_COLORMODE_YVU422SP, nullptr, readWith<CopyFromCanvas_yvu422sp_ayuv4444>},
    {UTIL_COLORMODE_YUV422_UY1VY2, nullptr, readWith<CopyFromCanvas_yuv422_uy1vy2_ayuv4444>},
    {UTIL_COLORMODE_YUV422_Y1UY2V, nullptr, readWith<CopyFromCanvas_yuv422_y1uy2v_ayuv4444>},
    {UTIL_COLORMODE_YUV422_VY2UY1, nullptr, readWith<CopyFromCanvas_yuv422_vy2uy1_ayuv4444>},
    {UTIL_COLORMODE_YUV422_Y1Y2UV, nullptr, readWith<CopyFromCanvas_yuv422_y1y2uv_ayuv4444>},
};

// Every mode here can be written from AYUV4444. Plain RGB565 has no YUV422P converter while
// RGB565_FD has one, so a YUV422P block reaches an RGB565 canvas only when ordered dithering is
// asked for. The error diffusing modes have none either.
constexpr Entry<BlockWriter> kWriters[] = {
    {UTIL_COLORMODE_ARGB8888, writeWith<CopyToCanvas_argb8888_argb8888>, writeWith<pixconv_AYUV4444ToARGB8888>},
    {UTIL_COLORMODE_BGRA8888, writeWith<CopyToCanvas_argb8888_bgra8888>, writeWith<pixconv_AYUV4444ToBGRA8888>},
    {UTIL_COLORMODE_RGBA8888, writeWith<CopyToCanvas_argb8888_rgba8888>, writeWith<pixconv_AYUV4444ToRGBA8888>},
    {UTIL_COLORMODE_ABGR8888, writeWith<CopyToCanvas_argb8888_abgr8888>, writeWith<CopyToCanvas_ayuv4444_abgr8888>},
    {UTIL_COLORMODE_RGB888, writeWith<CopyToCanvas_argb8888_rgb888>, writeWith<CopyToCanvas_ayuv4444_rgb888>},
    {UTIL_COLORMODE_BGR888, writeWith<CopyToCanvas_argb8888_bgr888>, writeWith<CopyToCanvas_ayuv4444_bgr888>},
    {UTIL_COLORMODE_RGB565, writeWith<CopyToCanvas_argb8888_rgb565>, writeWith<CopyToCanvas_ayuv4444_rgb565>},
    {UTIL_COLORMODE_BGR565, writeWith<CopyToCanvas_argb8888_bgr565>, writeWith<CopyToCanvas_ayuv4444_bgr565>},
    {UTIL_COLORMODE_GBRG3553, writeWith<CopyToCanvas_argb8888_gbrg3553>, writeWith<CopyToCanvas_ayuv4444_gbrg3553>},
    {UTIL_COLORMODE_GRBG3553, writeWith<CopyToCanvas_argb8888_grbg3553>, writeWith<CopyToCanvas_ayuv4444_grbg3553>},
    {UTIL_COLORMODE_RGB444, writeWith<CopyToCanvas_argb8888_rgb444>, writeWith<CopyToCanvas_ayuv4444_rgb444>},
    {UTIL_COLORMODE_BGR444, writeWith<CopyToCanvas_argb8888_bgr444>, writeWith<CopyToCanvas_ayuv4444_bgr444>},
    {UTIL_COLORMODE_ARGB6666, writeWith<CopyToCanvas_argb8888_argb6666>, writeWith<CopyToCanvas_ayuv4444_argb6666>},
    {UTIL_COLORMODE_GBRGAR264462, writeWith<CopyToCanvas_argb8888_gbrgar264462>,
     writeWith<CopyToCanvas_ayuv4444_gbrgar264462>},
    {UTIL_COLORMODE_BGRA6666, writeWith<CopyToCanvas_argb8888_bgra6666>, writeWith<CopyToCanvas_ayuv4444_bgra6666>},
    {UTIL_COLORMODE_GRAY1, writeWith<CopyToCanvas_argb8888_gray1>, writeWith<CopyToCanvas_ayuv4444_gray1>},
    {UTIL_COLORMODE_GRAY2, writeWith<CopyToCanvas_argb8888_gray2>, writeWith<CopyToCanvas_ayuv4444_gray2>},
    {UTIL_COLORMODE_GRAY4, writeWith<CopyToCanvas_argb8888_gray4>, writeWith<CopyToCanvas_ayuv4444_gray4>},
    {UTIL_COLORMODE_GRAY8, writeWith<CopyToCanvas_argb8888_gray8>, writeWith<CopyToCanvas_ayuv4444_gray8>},
    {UTIL_COLORMODE_ARGB8565, writeWith<pixconv_ARGB8888ToARGB8565>, writeWith<pixconv_AYUV4444ToARGB8565>,
     writeWith<pixconv_YUV422PToARGB8565>},
    {UTIL_COLORMODE_RGBA5658, writeWith<pixconv_ARGB8888ToRGBA5658>, writeWith<pixconv_AYUV4444ToRGBA5658>,
     writeWith<pixconv_YUV422PToRGBA5658>},
    {UTIL_COLORMODE_AYUV4444, nullptr, writeWith<CopyToCanvas_ayuv4444_ayuv4444>},
    {UTIL_COLORMODE_RGB565G0, nullptr, writeWith<CopyToCanvas_ayuv4444_rgb565g0>},
    {UTIL_COLORMODE_BGR565G0, nullptr, writeWith<CopyToCanvas_ayuv4444_bgr565g0>},
    {UTIL_COLORMODE_RGB3553, nullptr, writeWith<CopyToCanvas_ayuv4444_rgb3553>},
    {UTIL_COLORMODE_RGB666, nullptr, writeWith<CopyToCanvas_ayuv4444_rgb666>},
    {UTIL_COLORMODE_RGB666_G4B4R6G2Z6B2Z8, nullptr, writeWith<CopyToCanvas_ayuv4444_rgb666_g4b4r6g2z6b2z8>},
    {UTIL_COLORMODE_YUV420SP, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv420sp>},
    {UTIL_COLORMODE_YVU420SP, nullptr, writeWith<CopyToCanvas_ayuv4444_yvu420sp>},
    {UTIL_COLORMODE_YUV420P, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv420p>},
    {UTIL_COLORMODE_YUV422SP, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv422sp>},
    {UTIL_COLORMODE_YVU422SP, nullptr, writeWith<CopyToCanvas_ayuv4444_yvu422sp>},
    {UTIL_COLORMODE_YUV422_UY1VY2, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv422_uy1vy2>},
    {UTIL_COLORMODE_YUV422_Y1UY2V, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv422_y1uy2v>},
    {UTIL_COLORMODE_YUV422P, nullptr, writeWith<CopyToCanvas_ayuv4444_yuv422p>, writeWith<pixconv_YUV422PToYUV422P>},
    {UTIL_COLORMODE_A8R8G8B8, nullptr, writeA8r8g8b8},
    {UTIL_COLORMODE_RGB565_FD, writeWith<pixconv_ARGB8888ToRGB565FD>, writeWith<pixconv_AYUV4444ToRGB565FD>,
     writeWith<pixconv_YUV422PToRGB565FD>},
    {UTIL_COLORMODE_RGB565_DITHERING, writeWith<CopyToCanvasWithDithering_argb8888_rgb565>,
     writeWith<CopyToCanvasWithDithering_ayuv4444_rgb565>},
    {UTIL_COLORMODE_BGR565_DITHERING, writeWith<CopyToCanvasWithDithering_argb8888_bgr565>,
     writeWith<CopyToCanvasWithDithering_ayuv4444_bgr565>},
};

// Both tables are short and constant, so a linear scan does. The array is taken by reference to
// keep its length, and the result may be a null entry of the row that was found.
template <class Converter, size_t Count>
Converter find(const Entry<Converter> (&table)[Count], UTIL_COLORMODE mode, UTIL_COLORMODE workingMode) {
  for (const Entry<Converter>& entry : table) {
    if (entry.mode != mode) continue;
    if (workingMode == UTIL_COLORMODE_ARGB8888) return entry.argb;
    if (workingMode == UTIL_COLORMODE_AYUV4444) return entry.ayuv;
    if (workingMode == UTIL_COLORMODE_YUV422P) return entry.yuv422p;
  }
  // Reached when the mode has no row, and also when the row exists but the working format is none
  // of the three.
  return nullptr;
}

// Expects a mode whose alias is already resolved. With both flags set, RGB565 becomes RGB565_FD,
// while BGR565 has no ordered form and becomes BGR565_DITHERING. With `ordered` alone BGR565 stays
// as it is.
UTIL_COLORMODE ditheredMode(UTIL_COLORMODE mode, Dithering dithering) {
  if (mode == UTIL_COLORMODE_RGB565 && dithering.ordered) return UTIL_COLORMODE_RGB565_FD;
  if (mode == UTIL_COLORMODE_RGB565 && dithering.errorDiffusion) return UTIL_COLORMODE_RGB565_DITHERING;
  if (mode == UTIL_COLORMODE_BGR565 && dithering.errorDiffusion) return UTIL_COLORMODE_BGR565_DITHERING;
  return mode;
}

}  // namespace

BlockReader findBlockReader(UTIL_COLORMODE sourceMode, UTIL_COLORMODE workingMode) {
  return find(kReaders, util_getColorModeAlias(sourceMode), workingMode);
}

BlockWriter findBlockWriter(UTIL_COLORMODE canvasMode, UTIL_COLORMODE workingMode, Dithering dithering) {
  // The alias must be resolved before the dither is chosen. Otherwise an alias of RGB565 would
  // miss the comparisons in ditheredMode and be written without dither.
  return find(kWriters, ditheredMode(util_getColorModeAlias(canvasMode), dithering), workingMode);
}

}  // namespace fotoquel
