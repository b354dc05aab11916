/*
 * Decides how many levels a pyramid gets, allocates them and checks finished pyramids. Level sizes
 * come from the base size through levelSize(), both when levels are made and when isPyramid()
 * checks them, so the two must stay in step. Bitmap pyramids hold one bitmap a level, cleared on
 * creation, while UpperLevels packs its levels into one block and leaves out level 0.
 */
#include "analysis/hdr_pyramid/levels.h"

#include <cstring>

using namespace fotoquel;

namespace {

void clear(const QXBITMAP& level) { std::memset(level.planes[0].data, 0, qxbitmaputil_getByteSize(&level)); }

ZOLERROR addClearedLevels(QXBITMAPPYRAMID& pyramid, UTIL_SIZE base, UTIL_COLORMODE mode) {
  for (int level = 0; level < levelCountOf(pyramid); ++level) {
    const UTIL_SIZE size = levelSize(base, level);
    ZOL_TRY(qxbitmap_create(size.width, size.height, mode, &pyramid.levels[level]));
    clear(*pyramid.levels[level]);
  }
  return ZOLERR_OK;
}

}  // namespace

namespace fotoquel {

// Halves the smaller side, rounding up, for as long as it is at least 8: 60 gives 60, 30, 15 and
// 8, thus 4 levels if kMaxLevels allows. A side under 8 gives 0.
int levelCountFor(int width, int height) {
  constexpr int kMinSide = 8;
  int count = 0;
  for (int side = std::min(width, height); side >= kMinSide && count < kMaxLevels; side = divideUp(side, 2)) ++count;
  return count;
}

// Sums the sizes first so that a single block can hold the levels, with no padding between rows.
// Over a 16 x 16 base, 3 levels take 64 + 16 bytes, and level 2 starts at byte 64.
ZOLERROR UpperLevels::allocate(UTIL_SIZE base, int count) {
  uint64_t bytes = 0;
  for (int level = 1; level < count; ++level) {
    const UTIL_SIZE size = levelSize(base, level);
    bytes += sizeProduct(size.width, size.height);
  }
  ZOL_TRY(block_.allocate(bytes));
  uint8_t* next = block_.data();
  for (int level = 1; level < count; ++level) {
    const UTIL_SIZE size = levelSize(base, level);
    planes_[level] = {next, size.width, size.height, size.width};
    next = planes_[level].row(size.height);
  }
  return ZOLERR_OK;
}

// Returns the level count when no size matches, so check the result before indexing with it.
int findLevel(const QXBITMAPPYRAMID& pyramid, GrayPlane plane) {
  int level = 0;
  while (level < levelCountOf(pyramid) && !sameSize(*pyramid.levels[level], plane)) ++level;
  return level;
}

bool isPyramid(const QXBITMAPPYRAMID* pyramid, PyramidKind kind) {
  if (pyramid == nullptr || pyramid->levelCount == 0 || pyramid->levelCount > kMaxLevels) return false;
  const int top = levelCountOf(*pyramid) - 1;
  for (int level = 0; level <= top; ++level) {
    const QXBITMAP* bitmap = pyramid->levels[level];
    // Differences of bytes run from -255 to 255 and need 16 bits; the top of a Laplacian pyramid
    // still holds plain pixels.
    const bool isWide = kind == PyramidKind::kSums || (kind == PyramidKind::kLaplacian && level < top);
    if (bitmap == nullptr || !qxbitmaputil_isValidBitmap(bitmap) ||
        util_getPixelBitSize(bitmap->colorMode) != (isWide ? 16 : 8) ||
        !sameSize(*bitmap, levelSize(*pyramid->levels[0], level))) {
      return false;
    }
  }
  return true;
}

// Only kMaxLevels bounds `count` here, not the size of the plane.
ZOLERROR startGaussianPyramid(const QXBITMAP_PLANE* plane, uint32_t count, OwnedBitmapPyramid& pyramid) {
  if (!isBytePlane(plane) || count == 0 || count > kMaxLevels) return ZOLERR_BAD_ARGUMENT;
  pyramid.reset(allocate<QXBITMAPPYRAMID>().release());
  if (!pyramid) return ZOLERR_NO_MEMORY;
  pyramid->levelCount = count;
  ZOL_TRY(addClearedLevels(*pyramid, {plane->width, plane->height}, UTIL_COLORMODE_GRAY8));
  copyPlane(planeOf(*plane), levelOf(*pyramid, 0));
  return ZOLERR_OK;
}

}  // namespace fotoquel

ZOLERROR qxbitmappyramid_create(int32_t width, int32_t height, uint32_t levels, UTIL_COLORMODE mode, int32_t spherical,
                                int32_t boxFirstLevel, QXBITMAPPYRAMID** pyramid) {
  if (pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<QXBITMAPPYRAMID> record = allocate<QXBITMAPPYRAMID>();
  if (!record) return ZOLERR_NO_MEMORY;
  // A size too small for any level gives a record with none, which isPyramid() refuses.
  record->levelCount = std::min<uint32_t>(levels, levelCountFor(width, height));
  record->spherical = spherical;
  record->boxFirstLevel = boxFirstLevel;
  *pyramid = record.release();
  // The caller owns the record by now, also when a level cannot be created and the error is
  // returned.
  return addClearedLevels(**pyramid, {width, height}, mode);
}

ZOLERROR qxbitmappyramid_clear(QXBITMAPPYRAMID* pyramid) {
  if (pyramid == nullptr) return ZOLERR_BAD_ARGUMENT;
  for (const QXBITMAP* level : std::span(pyramid->levels, pyramid->levelCount)) {
    if (level != nullptr) clear(*level);
  }
  return ZOLERR_OK;
}

void qxbitmappyramid_destroy(QXBITMAPPYRAMID* pyramid) {
  if (pyramid == nullptr) return;
  // The levels go first, as the record holds the only list of them.
  for (QXBITMAP* level : std::span(pyramid->levels, pyramid->levelCount)) qxbitmap_destroy(level);
  destroy(pyramid);
}
