// The merge object and its sources.
#include <algorithm>
#include <bit>

#include "fotoquel/session/render.h"
#include "hdr/merge/merge.h"

using namespace fotoquel;

namespace {

// Holds the sources and settings that later renders read. An added image or session becomes a
// record with an even-sized image and a new session over it, and the first record fixes the size
// for the rest. Arguments are checked before anything is stored, and a record joins the merge only
// as the last step, so a failed add leaves the count as it was.
constexpr uint32_t kCapacityStep = 2;
constexpr uint32_t kMaxBlendMode = 2;
constexpr uint32_t kMaxBlur = 128;
constexpr uint32_t kMaxStrength = 100;
constexpr uint32_t kMaxThreshold = 255;

bool hasWellness(const QXIMAGEMERGE_WELLNESSIF* table) { return table != nullptr && table->wellness != nullptr; }

/// Checks that a new source of `size` fits beside the others.
ZOLERROR admit(const QXIMAGEMERGE& merge, UTIL_SIZE size) {
  if (merge.count == kMaxMergeSources) return ZOLERR_BAD_ARGUMENT;
  if (merge.count > 0 && (merge.sources[0].width != size.width || merge.sources[0].height != size.height)) {
    return ZOLERR_BAD_SIZE;
  }
  return ZOLERR_OK;
}

/// Takes over a filled record as the next source, growing the records when they are full.
ZOLERROR append(QXIMAGEMERGE& merge, MergeSource& source) {
  // Two records are allocated at creation, so the third source grows the array to 4 and the fifth
  // to 6. The count rises only once the growth has succeeded.
  if (merge.count == merge.sources.size()) ZOL_TRY(merge.sources.resize(merge.count + kCapacityStep));
  merge.sources[merge.count++] = std::move(source);
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR qximagemerge_create(QXIMAGEMERGE** out, const QXIMAGEMERGE_WELLNESSIF* table) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  // This refusal comes before the output is cleared, so the caller's pointer keeps its old value
  // here.
  if (!hasWellness(table)) return ZOLERR_FAILED;
  *out = nullptr;
  Owned<QXIMAGEMERGE> merge = allocate<QXIMAGEMERGE>();
  if (!merge) return ZOLERR_NO_MEMORY;
  ZOL_TRY(merge->sources.allocate(kCapacityStep));
  // Only the pointer is kept, so the table must outlive the merge or its replacement by another
  // table.
  merge->table = table;
  *out = merge.release();
  return ZOLERR_OK;
}

void qximagemerge_destroy(QXIMAGEMERGE* merge) { destroy(merge); }

ZOLERROR qximagemerge_setOptions(QXIMAGEMERGE* merge, uint32_t blendMode, uint32_t matchedThreshold, uint32_t strength,
                                 uint32_t blur, uint32_t threshold) {
  // Zero has no bit set, so a blur of 0, meaning none, needs its own way past the power-of-two
  // test. One bad value leaves all the options unchanged.
  if (merge == nullptr || blendMode > kMaxBlendMode || matchedThreshold > 1 || blur > kMaxBlur ||
      (blur != 0 && !std::has_single_bit(blur)) || strength > kMaxStrength || threshold > kMaxThreshold) {
    return ZOLERR_BAD_ARGUMENT;
  }
  merge->options = {blendMode, matchedThreshold, strength, blur, threshold};
  return ZOLERR_OK;
}

uint32_t qximagemerge_getNrOfSource(const QXIMAGEMERGE* merge) {
  // A null merge gives the error code in the type of a count, so the caller cannot tell them apart
  // by type.
  return merge == nullptr ? static_cast<uint32_t>(ZOLERR_BAD_ARGUMENT) : merge->count;
}

ZOLERROR qximagemerge_setWellnessIF(QXIMAGEMERGE* merge, const QXIMAGEMERGE_WELLNESSIF* table) {
  if (merge == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!hasWellness(table)) return ZOLERR_FAILED;
  merge->table = table;
  return ZOLERR_OK;
}

ZOLERROR qximagemerge_setExtendedOptions(QXIMAGEMERGE* merge, uint32_t textureLevels) {
  if (merge == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Read by mergeMulti; mergeTwo takes its depth from levelCap instead.
  merge->textureLevels = textureLevels;
  return ZOLERR_OK;
}

ZOLERROR qximagemerge_addImage(QXIMAGEMERGE* merge, ZOLIMAGE* image) {
  if (merge == nullptr || image == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!isMergeColorMode(image->colorMode)) return ZOLERR_STEP_COLORMODE;
  if (image->width % 2 != 0 || image->height % 2 != 0) return ZOLERR_BAD_SIZE;
  if (!util_isValidImage(image)) return ZOLERR_BAD_ARGUMENT;
  const auto added = merge->added();
  if (std::ranges::any_of(added, [&](const MergeSource& source) { return source.image == image; })) {
    return ZOLERR_BAD_ARGUMENT;
  }
  ZOL_TRY(admit(*merge, {image->width, image->height}));

  MergeSource source;
  source.width = image->width;
  source.height = image->height;
  // The image stays the caller's and is read again at registration, so it must live as long as the
  // merge uses it.
  source.image = image;
  ZOL_TRY(orba_newSessionWithRaw(image, source.session.receive()));
  return append(*merge, source);
}

ZOLERROR qximagemerge_addSession(QXIMAGEMERGE* merge, ORBA_SESSION* session) {
  if (merge == nullptr || session == nullptr) return ZOLERR_BAD_ARGUMENT;
  const auto added = merge->added();
  // Records of caller images hold null here and never match.
  if (std::ranges::any_of(added, [&](const MergeSource& source) { return source.callerSession == session; })) {
    return ZOLERR_BAD_ARGUMENT;
  }
  UTIL_SIZE size{};
  ZOL_TRY(orba_getCurrentImageSize(session, &size));
  // Odd sides are trimmed rather than refused as for images: 101 x 75 becomes 100 x 74 and fits
  // beside an image of that size.
  size = {roundDown(size.width, 2), roundDown(size.height, 2)};
  // Checked before the render, so a source that does not fit costs no copy.
  ZOL_TRY(admit(*merge, size));

  MergeSource source;
  source.width = size.width;
  source.height = size.height;
  source.callerSession = session;
  // Rectangle and output have the same size, so nothing is scaled. Later changes to the caller's
  // session do not reach this copy.
  ZOL_TRY(renderCropToImage(session, {0, 0, size.width, size.height}, size, ORBA_OUTPUT_FIT, source.copy.receive()));
  source.image = source.copy.get();
  ZOL_TRY(orba_newSessionWithRaw(source.image, source.session.receive()));
  return append(*merge, source);
}
