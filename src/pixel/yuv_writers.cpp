// The canvas writers of the YUV layouts.
#include "fotoquel/pixel/canvas_writers.h"
#include "pixel/convert.h"
#include "pixel/yuv_layouts.h"

using namespace fotoquel;

namespace {

template <YuvLayout Layout>
void writeChromaRun(const YuvRun& run, YuvRow<Layout, uint8_t> out, ptrdiff_t x) {
  using namespace simd;
  // The run has chroma for each pixel, but the canvas keeps one sample per two. The mask leaves
  // the byte of the first pixel in each 16-bit lane, and the shifts put U and V at the layout's
  // offsets: kYvu420SP has U at 1, so U moves to the high byte.
  if constexpr (Layout.planes == 2) {
    const U16x8 u = as<U16x8>(run.u) & 0xFF;
    const U16x8 v = as<U16x8>(run.v) & 0xFF;
    // Rounding x down makes the store begin at a whole pair, where u() and v() would also look for
    // an odd x.
    store(out.uRow + roundDown(x, 2), u << 8 * Layout.u | v << 8 * Layout.v);
  } else {
    storeHalf(&out.u(x), evenBytes(run.u, run.u));
    storeHalf(&out.v(x), evenBytes(run.v, run.v));
  }
}

template <YuvLayout Layout>
void writeRow(PixelRow<Ayuv4444> in, YuvRow<Layout, uint8_t> out, ptrdiff_t x, int width, bool withChroma) {
  // Shared by both loops below: they carry on where the vector runs stopped, or do the whole row
  // in packed layouts.
  int i = 0;
  if constexpr (Layout.planes > 1) {
    for (; i + kRunPixels <= width; i += kRunPixels) {
      const YuvRun run = in.run(i);
      simd::store(&out.luma(x + i), run.luma);
      if (withChroma) writeChromaRun(run, out, x + i);
    }
  }
  for (int k = i; k < width; ++k) out.luma(x + k) = in(k).y;
  // Chroma comes from the first pixel of each pair, without averaging. An odd last pixel writes
  // only luma: with a width of 5, chroma is written at 0 and 2, and pixel 4 keeps what the canvas
  // has.
  for (; withChroma && i + 1 < width; i += 2) {
    out.u(x + i) = in(i).u;
    out.v(x + i) = in(i).v;
  }
}

template <YuvLayout Layout>
void write(const uint8_t* block, YuvRows<Layout, uint8_t> canvas, UTIL_RECT rect) {
  const PixelRows<Ayuv4444> rows(block, compactStride(rect.width));
  for (int j = 0; j < rect.height; ++j) {
    // With halved chroma rows, the first row of each pair supplies the chroma and an odd last row
    // none: at height 5, rows 0 and 2 do, and row 4 writes luma alone.
    const bool withChroma = Layout.shiftY == 0 || (j % 2 == 0 && j + 1 < rect.height);
    writeRow(rows(j), canvas(rect.y + j), rect.x, rect.width, withChroma);
  }
}

}  // namespace

#define PACKED_WRITER(name, layout)                                                         \
  void name(const uint8_t* block, uint8_t* canvas, const UTIL_RECT* rect, int32_t stride) { \
    write<layout>(block, {canvas, stride}, *rect);                                          \
  }

PACKED_WRITER(CopyToCanvas_ayuv4444_yuv422_uy1vy2, kUy1Vy2)
PACKED_WRITER(CopyToCanvas_ayuv4444_yuv422_y1uy2v, kY1Uy2V)

#define PLANAR_WRITER(name, layout)                                                                         \
  void name(const uint8_t* block, uint8_t* const* planes, const UTIL_RECT* rect, const uint32_t* strides) { \
    write<layout>(block, {planes, strides}, *rect);                                                         \
  }

PLANAR_WRITER(CopyToCanvas_ayuv4444_yuv422sp, kYuv422SP)
PLANAR_WRITER(CopyToCanvas_ayuv4444_yvu422sp, kYvu422SP)
PLANAR_WRITER(CopyToCanvas_ayuv4444_yuv420sp, kYuv420SP)
PLANAR_WRITER(CopyToCanvas_ayuv4444_yvu420sp, kYvu420SP)
PLANAR_WRITER(CopyToCanvas_ayuv4444_yuv422p, kYuv422P)
PLANAR_WRITER(CopyToCanvas_ayuv4444_yuv420p, kYuv420P)
