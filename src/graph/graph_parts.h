// Small facts about filters, blocks and coordinates that the engine and the filter classes share.
#pragma once

#include <algorithm>
#include <bit>
#include <span>

#include "fotoquel/graph/sources.h"
#include "foundation/cpp_helpers/plane.h"
#include "foundation/cpp_helpers/rect.h"
#include "foundation/cpp_helpers/try.h"
#include "foundation/math/mix.h"
#include "pixel/color_forms.h"

namespace fotoquel {

/// The filters on the pins that a filter has; NULL for an empty one.
inline std::span<IPLFilter* const> inputsOf(const IPLFilter& filter) {
  return {filter.inputs, static_cast<size_t>(std::clamp<int32_t>(filter.inputCount, 0, IPLFILTER_MAX_INPUTS))};
}

/// Crops and pans can put a position anywhere. This limit lies far outside every picture and leaves room to add sizes.
inline constexpr int64_t kMaxCoordinate = 1 << 29;

constexpr int32_t toCoordinate(int64_t value) {
  return static_cast<int32_t>(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

/// A size or a rectangle with its axes exchanged.
constexpr UTIL_SIZE transposed(UTIL_SIZE size) { return {size.height, size.width}; }
constexpr UTIL_RECT transposed(const UTIL_RECT& rect) { return {rect.y, rect.x, rect.height, rect.width}; }

constexpr int32_t scalePosition(int32_t position, ZOLFIXED scale) {
  return toCoordinate((int64_t{position} * scale) >> ZOLFIXED_SHIFT);
}

constexpr int32_t scaleLength(int32_t length, ZOLFIXED scale) {
  return toCoordinate((int64_t{length} * scale + ZOLFIXED_ONE / 2) >> ZOLFIXED_SHIFT);
}

/// By which whole factor the source behind this record reduces its picture.
inline int32_t decimationOf(const IPL_PINRECORD& record) {
  return std::clamp<int32_t>(record.inverseScale >> ZOLFIXED_SHIFT, 1, IPL_MAX_DECIMATION);
}

constexpr ZOLERROR checkSourceSize(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return ZOLERR_BAD_ARGUMENT;
  return std::max(width, height) > IPL_MAX_SOURCE_SIDE ? ZOLERR_UNSUPPORTED_FORMAT : ZOLERR_OK;
}

/// Makes a picture of this size the output of a source.
inline ZOLERROR setSourceSize(IPLFilter& source, int64_t width, int64_t height) {
  ZOL_TRY(checkSourceSize(width, height));
  source.viewport = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return ZOLERR_OK;
}

inline Argb argbOf(const uint8_t (&bytes)[4]) { return std::bit_cast<Argb>(bytes); }

/// A colour as a pixel of a packed working mode. The planar mode takes that of AYUV4444.
constexpr uint32_t workingPixel(Argb color, UTIL_COLORMODE mode) {
  return mode == UTIL_COLORMODE_ARGB8888 ? std::bit_cast<uint32_t>(color) : std::bit_cast<uint32_t>(toAyuv(color));
}

/// A sample of opacity `alpha` over `background`, rounded to nearest: 255 keeps the sample, 0 gives the background.
constexpr uint8_t blendOver(int background, int sample, int alpha) {
  constexpr int kHalf = 128;
  // An exact rounded division by 255, for sums up to 255 * 255.
  const int sum = alpha * sample + (kOpaque - alpha) * background + kHalf;
  return static_cast<uint8_t>((sum + (sum >> 8)) >> 8);
}

/// How far a column of a YUV422P block shifts down to that of one of its planes.
constexpr int chromaShift(int plane) { return plane == 0 ? 0 : 1; }

/// Y, U or V of a YUV422P block.
inline Plane<uint8_t> planeOfBlock(const IPL_PINRECORD& record, int plane) {
  const int shift = chromaShift(plane);
  return {record.planes[plane].data, (record.rect.width + shift) >> shift, record.rect.height,
          static_cast<ptrdiff_t>(record.planes[plane].scanline)};
}

/// A view of a block of any working mode.
inline QXBITMAP bitmapOfBlock(const IPL_PINRECORD& record, UTIL_COLORMODE mode) {
  QXBITMAP view{mode, record.rect.width, record.rect.height};
  if (mode == UTIL_COLORMODE_YUV422P) {
    std::copy_n(record.planes, kYuvPlanes, view.planes);
  } else {
    view.planes[0] = {static_cast<uint32_t>(record.rect.width) * kWorkingPixelBytes, record.data};
  }
  return view;
}

}  // namespace fotoquel
