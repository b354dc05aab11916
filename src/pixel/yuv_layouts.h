// The layouts in which pixels share chroma, or keep it in planes of its own.
#pragma once

#include <array>
#include <cstddef>

#include "fotoquel/foundation/bitmap.h"
#include "pixel/runs.h"

namespace fotoquel {

// Serves as a template argument, so that each combination of layout fields gets its own code. In
// one-plane layouts four bytes hold two pixels, and u, v, leftLuma and rightLuma are positions
// within those four. With two planes only u and v count, as positions within a chroma pair.
struct YuvLayout {
  int planes;
  int shiftX;  ///< From a pixel's column to that of its chroma.
  int shiftY;
  int u = 0;  ///< Offsets within the bytes that belong to one chroma sample.
  int v = 0;
  int leftLuma = 0;
  int rightLuma = 1;
};

inline constexpr YuvLayout kYuv444P{3, 0, 0};
inline constexpr YuvLayout kYuv422P{3, 1, 0};
inline constexpr YuvLayout kYuv422RP{3, 0, 1};
inline constexpr YuvLayout kYuv420P{3, 1, 1};
inline constexpr YuvLayout kYuv422SP{2, 1, 0, 0, 1};
inline constexpr YuvLayout kYvu422SP{2, 1, 0, 1, 0};
inline constexpr YuvLayout kYuv420SP{2, 1, 1, 0, 1};
inline constexpr YuvLayout kYvu420SP{2, 1, 1, 1, 0};
inline constexpr YuvLayout kUy1Vy2{1, 1, 0, 0, 2, 1, 3};
inline constexpr YuvLayout kY1Uy2V{1, 1, 0, 1, 3, 0, 2};
inline constexpr YuvLayout kVy2Uy1{1, 1, 0, 2, 0, 3, 1};
inline constexpr YuvLayout kY1Y2UV{1, 1, 0, 2, 3, 0, 1};

/// One row of pixels.
template <YuvLayout Layout, class Byte>
struct YuvRow {
  static constexpr bool kHalfWidthChroma = Layout.shiftX != 0;
  // Bytes from one chroma sample to the next in its row: packed groups are four bytes long and
  // interleaved pairs two, while a plane of its own has them side by side.
  static constexpr int kChromaStep = Layout.planes == 1 ? 4 : Layout.planes == 2 ? 2 : 1;

  Byte* lumaRow;
  Byte* uRow;
  Byte* vRow;

  Byte& luma(ptrdiff_t x) const {
    if constexpr (Layout.planes > 1) return lumaRow[x];
    // Column 5 of kUy1Vy2 lies in group 2 and is odd, so its luma is byte 2 x 4 + 3 = 11; u()
    // gives byte 8 for the same column.
    return lumaRow[(x >> 1) * kChromaStep + ((x & 1) != 0 ? Layout.rightLuma : Layout.leftLuma)];
  }
  Byte& u(ptrdiff_t x) const { return uRow[(x >> Layout.shiftX) * kChromaStep + Layout.u]; }
  Byte& v(ptrdiff_t x) const { return vRow[(x >> Layout.shiftX) * kChromaStep + Layout.v]; }

  Ayuv operator()(ptrdiff_t x) const { return {kOpaque, luma(x), u(x), v(x)}; }

  /// The run that starts at an even column.
  YuvRun run(ptrdiff_t x) const requires(Layout.planes > 1) {
    using namespace simd;
    const U8x16 y = load<U8x16>(&luma(x));
    if constexpr (Layout.planes == 2) {
      // Because x is even, its pair starts at byte x: (x >> 1) x 2 is x again. An odd x would
      // begin in the middle of a pair and swap U with V.
      const U8x16 pairs = load<U8x16>(uRow + x);
      const std::array chroma{evenBytes(pairs, pairs), oddBytes(pairs, pairs)};
      return {opaqueLanes(), y, chroma[Layout.u], chroma[Layout.v]};
    } else if constexpr (kHalfWidthChroma) {
      // Sixteen columns share eight samples here, so half a vector is read from each chroma plane.
      return {opaqueLanes(), y, loadHalf(&u(x)), loadHalf(&v(x))};
    } else {
      return {opaqueLanes(), y, load<U8x16>(&u(x)), load<U8x16>(&v(x))};
    }
  }
};

/// The rows of a picture. Planes that the layout lacks are not looked at.
template <YuvLayout Layout, class Byte = const uint8_t>
struct YuvRows {
  std::array<Byte*, 3> planes{};
  std::array<ptrdiff_t, 3> strides{};

  YuvRows(Byte* const* planeData, const uint32_t* planeStrides) {
    for (int i = 0; i < Layout.planes; ++i) setPlane(i, planeData[i], planeStrides[i]);
  }
  explicit YuvRows(const QXBITMAP& bitmap) {
    for (int i = 0; i < Layout.planes; ++i) setPlane(i, bitmap.planes[i].data, bitmap.planes[i].scanline);
  }
  // The stride stays signed, so a negative one steps upward through memory.
  YuvRows(Byte* data, int32_t stride) requires(Layout.planes == 1) : planes{data}, strides{stride} {}

  YuvRow<Layout, Byte> operator()(ptrdiff_t y) const {
    // With shiftY 1, rows 6 and 7 both get chroma row 3. The plane numbers passed below come out
    // as 0 and 0 for one plane, 1 and 1 for two, 1 and 2 for three.
    const auto chromaRow = [&](int plane) { return planes[plane] + (y >> Layout.shiftY) * strides[plane]; };
    return {planes[0] + y * strides[0], chromaRow(Layout.planes > 1 ? 1 : 0), chromaRow(Layout.planes - 1)};
  }

 private:
  void setPlane(int index, Byte* data, uint32_t stride) {
    planes[index] = data;
    strides[index] = static_cast<ptrdiff_t>(stride);
  }
};

}  // namespace fotoquel
