// The integer kernels of the fine levels: a 3 x 3 binomial reduction and a 2 x 2 interpolation.
//
// With `wrap` the left and right edges of the source meet. Rows never wrap.
#pragma once

#include <array>

#include "analysis/image_math/planes.h"

namespace fotoquel {

inline constexpr std::array<int, 3> kBinomial{1, 2, 1};
inline constexpr uint8_t kMidGray = 128;

/// The source rows above, at and below a reduced row. One that lies outside the source is null.
using RowTriple = std::array<const uint8_t*, 3>;

RowTriple rowsAround(GrayPlane source, int reducedY);
constexpr bool isInner(const RowTriple& rows) { return rows.front() != nullptr && rows.back() != nullptr; }

/// The reduced sample at `x`, from those taps that lie inside the source and, when `mask` is given, are valid in it.
/// Without any it is mid-grey.
uint8_t reduceSample(const RowTriple& rows, const RowTriple* mask, int sourceWidth, bool wrap, int x);

void reduceRow(const RowTriple& rows, int sourceWidth, bool wrap, uint8_t* out);
void hdrpyr_reduce(GrayPlane source, Plane<uint8_t> dest, bool wrap = false);

/// Row `y` of the level below `source`, which is `width` wide.
void hdrpyr_expand(GrayPlane source, int y, int width, bool wrap, uint8_t* out);

/// The same by repeating each sample.
void hdrpyr_expandReplicate(GrayPlane source, int y, int width, uint8_t* out);

}  // namespace fotoquel
