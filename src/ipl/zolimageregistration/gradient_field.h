// Comparing two pictures by the directions in which their pixels differ most, which exposure does not change.
#pragma once

#include <array>

#include "base/support/owned.h"
#include "base/zolimagemath/planes.h"

namespace fotoquel {

/// The scores of the offsets centre + (1, 1), (0, 1), (-1, 1), (1, 0) and so on to (-1, -1).
using Scores = std::array<uint32_t, 9>;

constexpr UTIL_POINT candidateOf(UTIL_POINT centre, int index) {
  return {centre.x + 1 - index % 3, centre.y + 1 - index / 3};
}

/// The pixels of the first picture that are scored: inner ones, whose counterparts at `centre` are inner ones too.
UTIL_RECT overlapOf(GrayPlane level, UTIL_POINT centre);

/// Makes the rows of both direction fields as it needs them, and never holds more than four.
class FieldMatcher {
 public:
  /// For pictures up to `width` wide.
  [[nodiscard]] ZOLERROR allocate(int width);

  /// For each candidate around `centre`, counts the pixels of the overlap whose directions agree.
  Scores matchLevel(GrayPlane first, GrayPlane second, UTIL_POINT centre) const;

 private:
  OwnedArray<uint8_t> rows_;
  size_t stride_ = 0;
};

}  // namespace fotoquel
