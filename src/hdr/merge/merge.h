// The merge object, and the steps that its renders share.
#pragma once

#include <array>

#include "analysis/hdr_pyramid/fusion.h"
#include "analysis/image_math/handles.h"
#include "fotoquel/hdr/image_merge.h"
#include "fotoquel/session/render.h"
#include "foundation/cpp_helpers/handles.h"
#include "hdr/source_counts.h"
#include "session/handles.h"

namespace fotoquel {

/// The layouts of sources, and of the images that a merge can be written into directly: YUV 4:2:0 with tight rows.
constexpr bool isMergeColorMode(UTIL_COLORMODE mode) {
  return mode == UTIL_COLORMODE_YUV420SP || mode == UTIL_COLORMODE_YVU420SP || mode == UTIL_COLORMODE_YUV420P;
}

/// The most sources a merge takes: the multi-exposure fusion keeps fixed arrays of this size.
inline constexpr uint32_t kMaxMergeSources = 10;

struct MergeSource {
  int32_t width = 0;  ///< Even, as is the height.
  int32_t height = 0;
  ORBA_SESSION* callerSession = nullptr;  ///< The session it was copied from, or NULL for a caller image.
  ZOLIMAGE* image = nullptr;              ///< The caller's image, or `copy`.
  OwnedImage copy;                        ///< A planar copy of a caller session's picture.
  OwnedSession session;                   ///< Over `image`: crops and scales it.
  OwnedImagePyramid grey;                 ///< Made by the registration; level 0 may be a view of `image`.
  bool registered = false;
  int32_t dx = 0;  ///< Pixel (u, v) of this source shows what pixel (u + dx, v + dy) of source 0 shows.
  int32_t dy = 0;
};

/// The options of a merge of two sources.
struct PairOptions {
  uint32_t blendMode = 0;
  uint32_t matchedThreshold = 0;
  uint32_t strength = 0;
  uint32_t blur = 0;
  uint32_t threshold = 0;
};

/// What one render produces into, and the result that the fusion writes.
struct MergeTarget {
  ZOLIMAGE* image = nullptr;   ///< The caller's output image, or NULL for a stream.
  UTIL_SIZE size{};            ///< Of the fused picture.
  ZOLIMAGE* result = nullptr;  ///< The caller's image or `ownResult`.
  OwnedImage ownResult;
  QXIMAGEMERGE_VIEW resultView{};  ///< Planar, whatever the result's layout; a semi-planar result is interleaved after.
  YuvPlanes<uint8_t> planes{};     ///< The result in its own layout.
};

}  // namespace fotoquel

struct QXIMAGEMERGE {
  const QXIMAGEMERGE_WELLNESSIF* table = nullptr;
  uint32_t count = 0;
  fotoquel::OwnedArray<fotoquel::MergeSource> sources;  ///< Its size is the capacity.
  uint32_t levelCap = 16;                               ///< The most blend levels of a merge of two.
  fotoquel::PairOptions options;
  UTIL_RECT validArea{};  ///< In the coordinates of source 0.
  uint32_t textureLevels = 5;

  std::span<fotoquel::MergeSource> added() const { return sources.span().first(count); }
};

namespace fotoquel {

/// The views of the sources as a fusion reads them, and what it needs to release afterwards.
struct MergeInputs {
  /// Planar, as the tables see them. The chroma of a semi-planar source is split out only for those who may read it:
  /// the library's tables of three exposures read luma alone, and a view for them has no chroma planes.
  std::array<QXIMAGEMERGE_VIEW, kMaxMergeSources> views{};
  std::array<YuvPlanes<const uint8_t>, kMaxMergeSources> planes{};  ///< The sources in their own layout.
  std::array<OwnedImage, kMaxMergeSources> crops;
  std::array<OwnedArray<uint8_t>, kMaxMergeSources> chroma;  ///< U and then V planes of a semi-planar source.
};

/// Registers every source not yet registered, and sets the valid area.
/// @return ZOLERR_BAD_SIZE when the sources share no area.
ZOLERROR registerSources(QXIMAGEMERGE& merge);

/// Crops the valid area, around its centre, to the aspect `width` : `height`, with even sides.
void cropToAspect(UTIL_RECT& area, int32_t width, int32_t height);

/// The planar view of a rectangle of a YUV420P image with tight rows.
QXIMAGEMERGE_VIEW planarView(const ZOLIMAGE& image, const UTIL_RECT& rect);

/// The planes of a rectangle of an image of a merge colour mode with tight rows, in its own layout.
YuvPlanes<uint8_t> planesOf(const ZOLIMAGE& image, const UTIL_RECT& rect);

/// The valid area as source `index` shows it.
UTIL_RECT rectOfSource(const QXIMAGEMERGE& merge, uint32_t index);

/// Makes the sources' views: in place at full size, else from crops scaled to the target's size.
ZOLERROR prepareInputs(const QXIMAGEMERGE& merge, const MergeTarget& target, MergeInputs& inputs);

/// Renders a rectangle of a session's picture, placed as `option` says, into a new YUV420P image of `size` with
/// tight rows. The session is left as it was, whatever happens.
ZOLERROR renderCropToImage(ORBA_SESSION* session, const UTIL_RECT& rect, UTIL_SIZE size, ORBA_OUTPUTOPTION option,
                           ZOLIMAGE** image);

/// The fusions, into target.resultView.
ZOLERROR mergeTwo(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target);
ZOLERROR mergeMulti(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target);

/// A GRAY8 bitmap for weights and masks.
ZOLERROR createMask(UTIL_SIZE size, OwnedBitmap& mask);

}  // namespace fotoquel
