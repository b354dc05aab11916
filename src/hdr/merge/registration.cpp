// Where the sources lie against the first one, and the area that all of them cover.
#include <algorithm>

#include "fotoquel/analysis/registration.h"
#include "fotoquel/foundation/fixed_math.h"
#include "foundation/cpp_helpers/rect.h"
#include "hdr/merge/merge.h"

namespace fotoquel {

namespace {

constexpr int32_t kMaxGreyLevels = 16;

/// The search reaches an eighth of the width, but no further than registration can look in the pyramid, which
/// is half the smaller side; the two agree up to an aspect of 4 : 1.
uint32_t searchRange(const MergeSource& reference) {
  return static_cast<uint32_t>(std::min(reference.width / 8, std::min(reference.width, reference.height) / 2));
}

}  // namespace

ZOLERROR registerSources(QXIMAGEMERGE& merge) {
  const std::span<MergeSource> sources = merge.added();
  MergeSource& reference = sources[0];
  reference.registered = true;
  reference.dx = reference.dy = 0;
  const auto levels = std::min<int32_t>(
      kMaxGreyLevels, static_cast<int32_t>(zolmath_ilog2(
                          static_cast<uint32_t>(std::min(reference.image->width, reference.image->height)))));
  const bool registering = std::ranges::any_of(sources, [](const MergeSource& source) { return !source.registered; });
  // A blend of two reads the grey pyramids too; a fusion leaves them to registration.
  const bool greyIsKept = merge.count < kFusedSources;
  for (MergeSource& source : sources) {
    if (!source.grey && (registering || greyIsKept)) {
      ZOL_TRY(zolimagemath_createPyramid(source.image, levels, ZOLIMAGEMATH_PYRAMID_GRAY_MEAN, source.grey.receive()));
    }
  }

  UTIL_RECT area{0, 0, reference.width, reference.height};
  for (MergeSource& source : sources.subspan(1)) {
    if (!source.registered) {
      int32_t offset[2];
      ZOL_TRY(
          zolgradientfield_registerPyramids(reference.grey.get(), source.grey.get(), searchRange(reference), offset));
      source.dx = offset[0];
      source.dy = offset[1];
      source.registered = true;
    }
    area = intersection(area, {source.dx, source.dy, reference.width, reference.height});
  }
  // Memory is scarcest at the full render, which then needs no pyramid of these.
  if (!greyIsKept) {
    for (MergeSource& source : sources) source.grey.reset();
  }
  if (isEmpty(area)) return ZOLERR_BAD_SIZE;
  merge.validArea = area;
  return ZOLERR_OK;
}

void cropToAspect(UTIL_RECT& area, int32_t width, int32_t height) {
  if (int64_t{width} <= int64_t{area.width} * height / area.height) {
    const auto cropped = static_cast<int32_t>(int64_t{width} * area.height / height);
    area.x += (area.width - cropped) / 2;
    area.width = cropped;
  } else {
    const auto cropped = static_cast<int32_t>(int64_t{height} * area.width / width);
    area.y += (area.height - cropped) / 2;
    area.height = cropped;
  }
  area.width = roundDown(area.width, 2);
  area.height = roundDown(area.height, 2);
}

UTIL_RECT rectOfSource(const QXIMAGEMERGE& merge, uint32_t index) {
  const MergeSource& source = merge.sources[index];
  const UTIL_RECT& area = merge.validArea;
  return {area.x - source.dx, area.y - source.dy, area.width, area.height};
}

}  // namespace fotoquel
