// The canvas readers of the YUV layouts.
#include <algorithm>
#include <type_traits>

#include "fotoquel/pixel/canvas_readers.h"
#include "pixel/convert.h"
#include "pixel/yuv_layouts.h"

using namespace fotoquel;

namespace {

template <class Working = Ayuv4444, class Source>
void read(Source source, uint8_t* dest, const UTIL_RECT& rect, uint32_t step) {
  // The working format is AYUV unless the caller names another, as the ARGB reader at the end
  // does.
  readRect<Into<Working>>(source, rect, static_cast<ptrdiff_t>(step), compactBlock(dest, rect));
}

using SemiPlanarRows = YuvRows<kYuv420SP>;

/// Where `Side` is a constant, the loops unroll and the divisions become shifts.
template <class Side>
Ayuv averageBox(const SemiPlanarRows& source, int left, int top, Side width, Side height) {
  // Used for luma and chroma alike: spacing is 1 for neighbouring luma bytes and the chroma step
  // for samples of one kind within interleaved pairs.
  const auto average = [](const uint8_t* first, ptrdiff_t stride, int spacing, int columns, int rows) {
    using Sum = std::conditional_t<std::is_integral_v<Side>, uint64_t, uint32_t>;
    // The constant sides go up to 8, so their sums stay at or below 64 x 255 = 16320. A side known
    // only at run time may be large: from 4105 x 4105 white pixels on, the sum no longer fits 32
    // bits.
    Sum sum = 0;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) sum += first[y * stride + x * spacing];
    }
    // Rounds down: samples 10, 10, 10 and 13 add up to 43 and average to 10.
    return static_cast<uint8_t>(sum / (static_cast<Sum>(columns) * rows));
  };
  const auto row = source(top);
  // A box cut to one pixel at the edge of the picture would have 0 chroma columns; the minimum of
  // 1 keeps a sample to average and the divisor above zero. The same goes for rows.
  const int chromaColumns = std::max(width / 2, 1);
  const int chromaRows = std::max(height / 2, 1);
  return {kOpaque, average(&row.luma(left), source.strides[0], 1, width, height),
          average(&row.u(left), source.strides[1], row.kChromaStep, chromaColumns, chromaRows),
          average(&row.v(left), source.strides[1], row.kChromaStep, chromaColumns, chromaRows)};
}

template <class Side>
void copyFromCanvas_yuv420sp_ayuv4444_box(const QXBITMAP& bitmap, uint8_t* dest, UTIL_RECT rect, Side side) {
  // Each destination pixel is the average of a box of side x side source pixels, and rect counts
  // in such boxes, not in source pixels.
  const SemiPlanarRows source(bitmap);
  const int64_t factor = side;
  // 64-bit arithmetic keeps the product from overflowing before it is limited to the picture. With
  // factor 4, a rect 3 wide from column 0 and a bitmap 10 wide, right is min(12, 10) = 10: boxes
  // start at 0, 4 and 8, and the last is 2 wide.
  const int64_t right = std::min<int64_t>(factor * (int64_t{rect.x} + rect.width), bitmap.width);
  const int64_t bottom = std::min<int64_t>(factor * (int64_t{rect.y} + rect.height), bitmap.height);
  for (int64_t top = factor * rect.y; top < bottom; top += factor) {
    const auto y = static_cast<int>(top);
    const auto height = static_cast<int>(std::min(factor, bottom - top));
    for (int64_t left = factor * rect.x; left < right; left += factor, dest += kWorkingPixelBytes) {
      const auto x = static_cast<int>(left);
      const auto width = static_cast<int>(std::min(factor, right - left));
      // Only a whole box may pass `side` on, since that keeps a constant side constant. A cut box
      // has a size of its own and takes the int version.
      const bool whole = width == factor && height == factor;
      Ayuv4444::store(dest, whole ? averageBox(source, x, y, side, side) : averageBox(source, x, y, width, height));
    }
  }
}

// Carries the number in its type, so a generic lambda's `auto` parameter still knows it at compile
// time.
template <int Value>
constexpr std::integral_constant<int, Value> kConstant;

}  // namespace

#define PACKED_READER(name, layout)                                                                             \
  void name(const uint8_t* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step, int32_t sourceStride) { \
    read(YuvRows<layout>(source, sourceStride), dest, *rect, step);                                             \
  }

PACKED_READER(CopyFromCanvas_yuv422_uy1vy2_ayuv4444, kUy1Vy2)
PACKED_READER(CopyFromCanvas_yuv422_y1uy2v_ayuv4444, kY1Uy2V)
PACKED_READER(CopyFromCanvas_yuv422_vy2uy1_ayuv4444, kVy2Uy1)
PACKED_READER(CopyFromCanvas_yuv422_y1y2uv_ayuv4444, kY1Y2UV)

#define PLANAR_READER(name, layout, reader)                                                              \
  void name(const uint8_t* const* planes, const uint32_t* strides, uint8_t* dest, const UTIL_RECT* rect, \
            uint32_t step) {                                                                             \
    reader(YuvRows<layout>(planes, strides), dest, *rect, step);                                         \
  }

PLANAR_READER(CopyFromCanvas_yuv422p_ayuv4444, kYuv422P, read)
PLANAR_READER(CopyFromCanvas_yuv420p_ayuv4444, kYuv420P, read)
PLANAR_READER(CopyFromCanvas_yuv422sp_ayuv4444, kYuv422SP, read)
PLANAR_READER(CopyFromCanvas_yvu422sp_ayuv4444, kYvu422SP, read)

void CopyFromCanvas_yvu420sp_ayuv4444(const QXBITMAP* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step) {
  read(YuvRows<kYvu420SP>(*source), dest, *rect, step);
}

void CopyFromCanvas_yuv420sp_ayuv4444(const QXBITMAP* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t factor) {
  // The lambda is instantiated once for each type of side: three constants, and int for the other
  // factors.
  const auto reduce = [=](auto side) { copyFromCanvas_yuv420sp_ayuv4444_box(*source, dest, *rect, side); };
  switch (factor) {
    case 2: return reduce(kConstant<2>);
    case 4: return reduce(kConstant<4>);
    case 8: return reduce(kConstant<8>);
    default: return reduce(saturate<int>(factor));
  }
}

void CopyFromCanvas_yuv420sp32_ayuv4444(const uint8_t* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step,
                                        const UTIL_SIZE* sourceSize) {
  constexpr uint32_t kRowAlignment = 4;
  // Rows are padded to four bytes: a width of 10 gives a stride of 12. The chroma plane begins
  // after stride x height bytes and has the same stride, as a pair of bytes serves two columns.
  const uint32_t stride = roundUp<uint32_t>(sourceSize->width, kRowAlignment);
  const uint8_t* const planes[] = {source, source + size_t{stride} * sourceSize->height};
  const uint32_t strides[] = {stride, stride};
  read(SemiPlanarRows(planes, strides), dest, *rect, step);
}

void CopyFromCanvas_yuv420p_argb8888(const uint8_t* source, uint8_t* dest, const UTIL_RECT* rect, uint32_t step,
                                     const UTIL_SIZE* sourceSize) {
  const auto width = static_cast<uint32_t>(sourceSize->width);
  const size_t lumaBytes = size_t{width} * sourceSize->height;
  // The planes follow each other without padding: for 8 x 6 pixels U starts at byte 48 and V at
  // 60, with chroma rows of 4 bytes. A quarter of the luma equals half the width times half the
  // height only when both are even.
  const uint8_t* const planes[] = {source, source + lumaBytes, source + lumaBytes + lumaBytes / 4};
  const uint32_t strides[] = {width, width / 2, width / 2};
  read<Argb8888>(YuvRows<kYuv420P>(planes, strides), dest, *rect, step);
}
