// The canvas writers of the layouts that have whole bytes a pixel and no palette.
#include "fotoquel/pixel/canvas_writers.h"
#include "foundation/simd/cpu.h"
#include "pixel/convert.h"

using namespace fotoquel;

namespace {

// block holds rect.width by rect.height pixels in the Working layout, packed from its first byte.
// rect.x and rect.y move only the place on the canvas, which is why the source rectangle starts at
// 0, 0.
template <class Working, class Layout>
void write(const uint8_t* block, uint8_t* canvas, const UTIL_RECT& rect, int32_t stride) {
  // Nothing is clipped on the way, so the rectangle has to lie within the canvas.
  convertRect<Into<Layout>>(PixelRows<Working>(block, compactStride(rect.width)), {0, 0, rect.width, rect.height},
                            destinationAt<Layout>(canvas, stride, rect.x, rect.y));
}

}  // namespace

// The canvas size is left unnamed because packed pixels need only the stride to be found.
#define WRITER(name, Working, Layout)                                                                         \
  void name(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE*, const UTIL_RECT* rect, int32_t stride) { \
    write<Working, Layout>(block, canvas, *rect, stride);                                                     \
  }

// The first layout after the name is that of the block, the second that of the canvas. Swapping
// them would still compile for many pairs, but read the canvas format out of the block.
WRITER(CopyToCanvas_argb8888_argb8888, Argb8888, Argb8888)
WRITER(CopyToCanvas_argb8888_abgr8888, Argb8888, Abgr8888)
WRITER(CopyToCanvas_argb8888_bgra8888, Argb8888, Bgra8888)
WRITER(CopyToCanvas_argb8888_rgba8888, Argb8888, Rgba8888)
WRITER(CopyToCanvas_argb8888_rgb888, Argb8888, Rgb888)
WRITER(CopyToCanvas_argb8888_bgr888, Argb8888, Bgr888)
WRITER(CopyToCanvas_argb8888_argb6666, Argb8888, Argb6666)
WRITER(CopyToCanvas_argb8888_gbrgar264462, Argb8888, Gbrgar264462)
WRITER(CopyToCanvas_argb8888_bgra6666, Argb8888, Bgra6666)
WRITER(CopyToCanvas_argb8888_rgb565, Argb8888, Rgb565)
WRITER(CopyToCanvas_argb8888_bgr565, Argb8888, Bgr565)
WRITER(CopyToCanvas_argb8888_gbrg3553, Argb8888, Gbrg3553)
WRITER(CopyToCanvas_argb8888_grbg3553, Argb8888, Grbg3553)
WRITER(CopyToCanvas_argb8888_rgb444, Argb8888, Rgb444)
WRITER(CopyToCanvas_argb8888_bgr444, Argb8888, Bgr444)
WRITER(CopyToCanvas_argb8888_rgb565q, Argb8888, Rgb565)

WRITER(CopyToCanvas_ayuv4444_argb8888, Ayuv4444, Argb8888)
WRITER(CopyToCanvas_ayuv4444_abgr8888, Ayuv4444, Abgr8888)
WRITER(CopyToCanvas_ayuv4444_bgra8888, Ayuv4444, Bgra8888)
WRITER(CopyToCanvas_ayuv4444_rgba8888, Ayuv4444, Rgba8888)
WRITER(CopyToCanvas_ayuv4444_rgb888, Ayuv4444, Rgb888)
WRITER(CopyToCanvas_ayuv4444_bgr888, Ayuv4444, Bgr888)
WRITER(CopyToCanvas_ayuv4444_argb6666, Ayuv4444, Argb6666)
WRITER(CopyToCanvas_ayuv4444_gbrgar264462, Ayuv4444, Gbrgar264462)
WRITER(CopyToCanvas_ayuv4444_bgra6666, Ayuv4444, Bgra6666)
WRITER(CopyToCanvas_ayuv4444_rgb565, Ayuv4444, Rgb565)
WRITER(CopyToCanvas_ayuv4444_bgr565, Ayuv4444, Bgr565)
WRITER(CopyToCanvas_ayuv4444_gbrg3553, Ayuv4444, Gbrg3553)
WRITER(CopyToCanvas_ayuv4444_grbg3553, Ayuv4444, Grbg3553)
WRITER(CopyToCanvas_ayuv4444_rgb444, Ayuv4444, Rgb444)
WRITER(CopyToCanvas_ayuv4444_bgr444, Ayuv4444, Bgr444)
WRITER(CopyToCanvas_ayuv4444_ayuv4444, Ayuv4444, Ayuv4444)
WRITER(CopyToCanvas_ayuv4444_rgb666, Ayuv4444, Rgb666)
WRITER(CopyToCanvas_ayuv4444_rgb666_g4b4r6g2z6b2z8, Ayuv4444, Rgb666Split)
WRITER(CopyToCanvas_ayuv4444_rgb565g0, Ayuv4444, Rgb565G0)
WRITER(CopyToCanvas_ayuv4444_bgr565g0, Ayuv4444, Bgr565G0)
WRITER(CopyToCanvas_ayuv4444_rgb3553, Ayuv4444, Gbrg3553)
WRITER(CopyToCanvas_ayuv4444_gray8, Ayuv4444, Gray8)

// Image analysis runs whole photographs through this one.
void CopyToCanvas_argb8888_gray8(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE*, const UTIL_RECT* rect,
                                 int32_t stride) {
  // Runs the same write as the macros, only with the widest vectors the processor offers. The
  // rectangle is copied into the lambda, so the loop does not go back through the pointer.
  withBestVectors([=, area = *rect] { write<Argb8888, Gray8>(block, canvas, area, stride); });
}

// The inverse of the planar reader CopyFromCanvas_a8r8g8b8_ayuv4444: both must agree on the order
// of the planes and on the distance between them.
void CopyToCanvas_ayuv4444_a8r8g8b8(const uint8_t* block, uint8_t* canvas, const UTIL_SIZE* canvasSize,
                                    const UTIL_RECT* rect, int32_t stride) {
  // Bytes from one channel's plane to the next, counted over the whole canvas and not just the
  // rectangle.
  const ptrdiff_t plane = ptrdiff_t{canvasSize->height} * stride;
  for (ptrdiff_t j = 0; j < rect->height; ++j) {
    // With stride 100, height 50 and a rectangle at 3, 2 the first alpha goes to 203, and red,
    // green and blue to 5203, 10203 and 15203. j is a ptrdiff_t, so the product is formed at that
    // width.
    uint8_t* out = canvas + (rect->y + j) * stride + rect->x;
    // block is never reset at the end of a row. Its rows must therefore follow each other without
    // padding, rect->width pixels each.
    for (int i = 0; i < rect->width; ++i, ++out, block += kWorkingPixelBytes) {
      // The pixel is converted once and then spread over the four planes, with alpha carried
      // along.
      const Argb color = toArgb(Ayuv4444::load(block));
      out[0] = color.a;
      out[plane] = color.r;
      out[2 * plane] = color.g;
      out[3 * plane] = color.b;
    }
  }
}
