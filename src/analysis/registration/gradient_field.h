// Comparing two pictures by the directions in which their pixels differ most, which exposure does not change.
#pragma once

#include <array>

#include "analysis/image_math/planes.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

/// The scores of the offsets centre + (1, 1), (0, 1), (-1, 1), (1, 0) and so on to (-1, -1).
using Scores = std::array<uint32_t, 9>;

constexpr UTIL_POINT candidateOf(UTIL_POINT centre, int index) {
  return {centre.x + 1 - index % 3, centre.y + 1 - index / 3};
}

/// The pixels of the first picture that are scored: inner ones, whose counterparts at `centre` are inner ones too.
UTIL_RECT overlapOf(GrayPlane level, UTIL_POINT centre);

/// The direction fields are made as they are needed, in four rows of memory.
class FieldRows {
 public:
  /// For pictures up to `width` wide.
  [[nodiscard]] ZOLERROR allocate(int width);

  uint8_t* ofFirst() const;
  uint8_t* ofSecond(int y) const;

 private:
  OwnedArray<uint8_t> rows_;
  size_t stride_ = 0;
};

/// For each candidate around `centre`, counts the pixels of the overlap whose directions agree.
Scores zolgradientfield_matchLevel(GrayPlane first, GrayPlane second, UTIL_POINT centre, const FieldRows& rows);

}  // namespace fotoquel
