// The HDR fusion object: the choice of weighting over a merge object.
#include "fotoquel/hdr/hdr_fusion.h"
#include "fotoquel/hdr/image_merge.h"
#include "foundation/cpp_helpers/owned.h"
#include "hdr/source_counts.h"

using namespace fotoquel;

struct QXHDR2 {
  QXIMAGEMERGE* merge = nullptr;
  const QXIMAGEMERGE_WELLNESSIF* table = &hdr2interface_3im_linear;  ///< The merge's, as last chosen.
};

namespace {

constexpr uint32_t kMaxTextureLevels = 9;

/// Renders with the table for the count: fewer than three exposures are blended through the linear pair mask, which
/// stays after such a render. A render that fails leaves the table as it was, so that one refused for want of
/// exposures does not take the ghost masks from the three that come after it.
template <class Render>
ZOLERROR renderWithTableForCount(QXHDR2* hdr, Render render) {
  if (qximagemerge_getNrOfSource(hdr->merge) >= kFusedSources) return render();
  ZOL_TRY(qximagemerge_setWellnessIF(hdr->merge, &hdr2interface_linear));
  const ZOLERROR result = render();
  if (ZOL_FAILED(result)) {
    qximagemerge_setWellnessIF(hdr->merge, hdr->table);  // Cannot fail: the table was taken before.
    return result;
  }
  hdr->table = &hdr2interface_linear;
  return result;
}

}  // namespace

ZOLERROR qxhdr2_create(QXHDR2** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  Owned<QXHDR2, qxhdr2_destroy> hdr(allocate<QXHDR2>().release());
  if (!hdr) return ZOLERR_NO_MEMORY;
  ZOL_TRY(qximagemerge_create(&hdr->merge, &hdr2interface_3im_linear));
  *out = hdr.release();
  return ZOLERR_OK;
}

void qxhdr2_destroy(QXHDR2* hdr) {
  if (hdr == nullptr) return;
  qximagemerge_destroy(hdr->merge);
  destroy(hdr);
}

ZOLERROR qxhdr2_setOptions(QXHDR2* hdr, uint32_t blendMode, uint32_t matchedThreshold, uint32_t strength, uint32_t blur,
                           uint32_t threshold) {
  if (hdr == nullptr) return ZOLERR_BAD_ARGUMENT;
  return qximagemerge_setOptions(hdr->merge, blendMode, matchedThreshold, strength, blur, threshold);
}

ZOLERROR qxhdr2_setExtendedOptions(QXHDR2* hdr, uint32_t textureLevels, uint32_t lightModel) {
  if (hdr == nullptr || textureLevels < 1 || textureLevels > kMaxTextureLevels ||
      (lightModel != QXHDR2_LIGHT_LINEAR && lightModel != QXHDR2_LIGHT_UNLINEAR)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const QXIMAGEMERGE_WELLNESSIF* table =
      lightModel == QXHDR2_LIGHT_UNLINEAR ? &hdr2interface_3im_unlinear : &hdr2interface_3im_linear;
  ZOL_TRY(qximagemerge_setWellnessIF(hdr->merge, table));
  hdr->table = table;
  return qximagemerge_setExtendedOptions(hdr->merge, textureLevels);
}

ZOLERROR qxhdr2_addLDRImage(QXHDR2* hdr, ZOLIMAGE* image) {
  if (hdr == nullptr || image == nullptr) return ZOLERR_BAD_ARGUMENT;
  return qximagemerge_addImage(hdr->merge, image);
}

ZOLERROR qxhdr2_addLDRSession(QXHDR2* hdr, ORBA_SESSION* session) {
  if (hdr == nullptr || session == nullptr) return ZOLERR_BAD_ARGUMENT;
  return qximagemerge_addSession(hdr->merge, session);
}

ZOLERROR qxhdr2_getRenderSize(QXHDR2* hdr, UTIL_SIZE* size) {
  if (hdr == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  return qximagemerge_getRenderSize(hdr->merge, size);
}

ZOLERROR qxhdr2_renderToImage(QXHDR2* hdr, ZOLIMAGE* image) {
  if (hdr == nullptr || image == nullptr) return ZOLERR_BAD_ARGUMENT;
  return renderWithTableForCount(hdr, [&] { return qximagemerge_renderToImage(hdr->merge, image); });
}

ZOLERROR qxhdr2_renderToStream(QXHDR2* hdr, QXSTREAM* stream) {
  if (hdr == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  return renderWithTableForCount(hdr, [&] { return qximagemerge_renderToStream(hdr->merge, stream); });
}

ZOLERROR qxhdr2_generatePreview(QXHDR2* hdr, ZOLIMAGE* image) {
  if (hdr == nullptr || image == nullptr) return ZOLERR_BAD_ARGUMENT;
  return renderWithTableForCount(hdr, [&] { return qximagemerge_generatePreview(hdr->merge, image); });
}
