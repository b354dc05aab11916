/*
 * Finds a low-cost path down the middle half of two images and draws it as a mask. findCosts()
 * first fills a table in which an inner entry adds its squared luma difference to the cheapest of
 * the three above it. drawSeam() then starts at the cheapest entry of the last row and climbs the
 * table, writing one mask row at each step.
 */
#include "analysis/multiband_blend/seam.h"

#include "foundation/cpp_helpers/owned.h"
#include "pixel/color_forms.h"

namespace fotoquel {
namespace {

constexpr uint8_t kOnSeam = 128;

const Ayuv* pixelsOf(const ZOLIMAGE& image, int y) { return reinterpret_cast<const Ayuv*>(planeOf(image).row(y)); }

/// The cost of the cheapest path from the top to each pixel of the band. Its first and last column are walls.
void findCosts(const ZOLIMAGE& left, const ZOLIMAGE& right, int bandStart, Plane<uint32_t> costs) {
  for (int y = 0; y < costs.height; ++y) {
    const Ayuv* a = pixelsOf(left, y) + bandStart;
    const Ayuv* b = pixelsOf(right, y) + bandStart;
    uint32_t* row = costs.row(y);
    // The walls let the loops read x - 1 and x + 1 unchecked. An image width of 6 gives a band of
    // 3, which leaves one column between them.
    row[0] = row[costs.width - 1] = UINT32_MAX;
    for (int x = 1; x < costs.width - 1; ++x) {
      const int difference = a[x].y - b[x].y;
      row[x] = static_cast<uint32_t>(difference * difference);
      if (y > 0) row[x] += std::min({costs.at(x - 1, y - 1), costs.at(x, y - 1), costs.at(x + 1, y - 1)});
    }
  }
}

}  // namespace

ZOLERROR drawSeam(const ZOLIMAGE& left, const ZOLIMAGE& right, Plane<uint8_t> mask) {
  const int bandWidth = mask.width / 2;
  // A width of 20 puts the band on columns 5 to 14.
  const int bandStart = (mask.width - bandWidth) / 2;
  OwnedArray<uint32_t> table;
  ZOL_TRY(table.allocate(sizeProduct(bandWidth, mask.height)));
  const Plane<uint32_t> costs{table.data(), bandWidth, mask.height, bandWidth};
  findCosts(left, right, bandStart, costs);

  const uint32_t* last = costs.row(mask.height - 1);
  ptrdiff_t x = std::min_element(last, last + bandWidth) - last;
  for (int y = mask.height - 1; y >= 0; --y) {
    const uint32_t* row = costs.row(y);
    if (row[x + 1] < row[x]) {
      ++x;
    } else if (row[x - 1] < row[x]) {
      --x;
    }
    uint8_t* seam = mask.row(y) + bandStart + x;
    std::fill(mask.row(y), seam, 0);
    *seam = kOnSeam;
    std::fill(seam + 1, mask.row(y) + mask.width, kFullMask);
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel
