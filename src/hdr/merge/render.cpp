// Rendering a merge: into an image at any size, 1:1 at full size, or as JPEG.
#include "fotoquel/session/render.h"
#include "analysis/image_math/planes.h"
#include "fotoquel/analysis/image_math.h"
#include "fotoquel/session/effects.h"
#include "fotoquel/session/formats.h"
#include "fotoquel/session/images.h"
#include "foundation/cpp_helpers/rect.h"
#include "hdr/merge/merge.h"

namespace fotoquel {

namespace {

/// Pyramids of fusion and registration need this much on either side.
constexpr int32_t kMinSide = 16;

// Tells chooseOutput whether the valid area is trimmed to the image: kFull asks for that, and the
// other two kinds take the same path there. Where the result goes is decided by the image and
// stream pointers instead.
enum class RenderKind { kScaled, kFull, kStream };

// Plane indices shared by the views and by YuvPlanes.
constexpr size_t kLuma = 0, kU = 1, kV = 2;
// Distance in bytes between two samples of the same chroma plane when U and V alternate.
constexpr int kChromaPair = 2;

/// A YUV420P image with tight rows, the layout in which fusions read their sources and write their results.
ZOLERROR createPlanarImage(UTIL_SIZE size, ZOLIMAGE** image) {
  // Row bytes cover a luma row and its share of both chroma planes: a width of 640 gives 960, 640
  // for luma and 320 for chroma.
  return orba_createImage(nullptr, size.width, size.height, 3 * static_cast<uint32_t>(size.width) / 2,
                          UTIL_COLORMODE_YUV420P, image);
}

/// The output size, with the valid area cropped to match it.
ZOLERROR chooseOutput(QXIMAGEMERGE& merge, const ZOLIMAGE* image, RenderKind kind, UTIL_SIZE& size) {
  // Source 0 lends its shape to an output that has no image to match. In both branches the crop
  // changes the merge itself, and prepareInputs later compares that area with the size chosen
  // here.
  const MergeSource& reference = merge.sources[0];
  if (image == nullptr) {
    cropToAspect(merge.validArea, reference.width, reference.height);
    size = {merge.validArea.width, merge.validArea.height};
  } else {
    cropToAspect(merge.validArea, image->width, image->height);
    // Both sides are made even because chroma has one sample for two pixels each way: 101 x 75
    // becomes 100 x 74. An image with an odd side therefore differs from the output size and gets
    // its pixels through deliver.
    size = {roundDown(image->width, 2), roundDown(image->height, 2)};
    // The full picture is the top-left of the cropped area, 1:1.
    if (kind == RenderKind::kFull) merge.validArea.width = size.width, merge.validArea.height = size.height;
  }
  // Tested after rounding, so a side of 17 passes as 16 and a side of 15 fails as 14.
  return size.width < kMinSide || size.height < kMinSide ? ZOLERR_BAD_SIZE : ZOLERR_OK;
}

/// The caller's image when the fusion can write into it, else an image of its own.
ZOLERROR chooseResult(MergeTarget& target) {
  // Writing straight into the caller's image needs the exact output size and a colour mode that
  // the fusion handles. Anything else goes through an intermediate picture that deliver converts.
  ZOLIMAGE* image = target.image;
  if (image != nullptr && image->width == target.size.width && image->height == target.size.height &&
      isMergeColorMode(image->colorMode)) {
    // Must come before the views below, which compute pointers into the image's buffer.
    if (!util_isValidImage(image)) return ZOLERR_BAD_ARGUMENT;
    target.result = image;
  } else {
    ZOL_TRY(createPlanarImage(target.size, target.ownResult.receive()));
    // A borrowed pointer: ownResult keeps the picture alive as long as the target. Comparing
    // result with image is how fuse and deliver later tell the two cases apart.
    target.result = target.ownResult.get();
  }
  // The view describes the buffer as planar whatever its mode, while the planes follow its real
  // chroma order. For a semi-planar image the two disagree, which is why fuse rearranges the
  // chroma after a blend of two.
  target.resultView = planarView(*target.result, boundsOf(target.size));
  target.planes = planesOf(*target.result, boundsOf(target.size));
  return ZOLERR_OK;
}

/// Gives a semi-planar result, which a blend of two writes planar, back the chroma order of its mode.
ZOLERROR interleaveResult(ZOLIMAGE& result) {
  if (result.colorMode == UTIL_COLORMODE_YUV420P) return ZOLERR_OK;
  // Widened before multiplying, so that the product is not computed in 32 bits.
  const size_t lumaBytes = size_t{static_cast<uint32_t>(result.width)} * static_cast<uint32_t>(result.height);
  // One U and one V sample for every four pixels: 64 x 48 has 3072 luma bytes, 768 pairs and so
  // 1536 chroma bytes.
  const auto pairs = static_cast<uint32_t>(lumaBytes / 4);
  OwnedArray<uint8_t> planar;
  ZOL_TRY(planar.allocate(2 * size_t{pairs}));
  uint8_t* chroma = result.buffer->data + lumaBytes;
  // The chroma is copied out first because the interleaved pairs are written over the very bytes
  // that hold the two planes.
  std::copy_n(chroma, planar.size(), planar.data());
  if (result.colorMode == UTIL_COLORMODE_YUV420SP) {
    zolimagemath_mergeInterleavedUVChroma(planar.data(), planar.data() + pairs, pairs, chroma);
  } else {
    zolimagemath_mergeInterleavedVUChroma(planar.data(), planar.data() + pairs, pairs, chroma);
  }
  return ZOLERR_OK;
}

// Chooses the algorithm by the number of sources. An intermediate result is created as YUV420P, so
// only the caller's own image can need its chroma interleaved.
ZOLERROR fuse(const QXIMAGEMERGE& merge, const MergeInputs& inputs, MergeTarget& target) {
  if (merge.count >= kFusedSources) return mergeMulti(merge, inputs, target);
  ZOL_TRY(mergeTwo(merge, inputs, target));
  return target.result == target.image ? interleaveResult(*target.result) : ZOLERR_OK;
}

// Takes a finished intermediate result to its destination, by wrapping it in a session that does
// the scaling, colour conversion or JPEG encoding. When the fusion wrote into the caller's image
// there is nothing left to do.
ZOLERROR deliver(MergeTarget& target, QXSTREAM* stream) {
  if (target.result == target.image) return ZOLERR_OK;
  OwnedSession session;
  ZOL_TRY(orba_newSessionWithRaw(target.result, session.receive()));
  if (stream != nullptr) {
    return orba_render(session.get(), stream, target.size.width, target.size.height, ORBA_OUTPUT_FIT,
                       ORBA_IMAGEFORMAT_JPEG, nullptr);
  }
  // Reached without a stream, when the caller's image has another size or colour mode than the
  // result.
  return orba_renderAsRawToBuffer(session.get(), target.image, ORBA_OUTPUT_FIT, nullptr);
}

// The steps depend on one another: registration comes before the valid area is used, chooseOutput
// fixes the size to which prepareInputs renders the sources, and fuse needs both the inputs and
// the result's planes. The inputs and any intermediate result live in locals, so each return frees
// them.
ZOLERROR render(QXIMAGEMERGE& merge, QXSTREAM* stream, ZOLIMAGE* image, RenderKind kind) {
  const MergeSource& reference = merge.sources[0];
  if (reference.width < kMinSide || reference.height < kMinSide) return ZOLERR_BAD_SIZE;
  ZOL_TRY(registerSources(merge));
  MergeTarget target;
  target.image = image;
  ZOL_TRY(chooseOutput(merge, image, kind, target.size));
  MergeInputs inputs;
  ZOL_TRY(prepareInputs(merge, target, inputs));
  ZOL_TRY(chooseResult(target));
  ZOL_TRY(fuse(merge, inputs, target));
  return deliver(target, stream);
}

// The second argument is whatever the entry point writes to: a size, an image or a stream. Passing
// this check means that there are at least two sources, so sources[0] may be read.
ZOLERROR checkReady(const QXIMAGEMERGE* merge, const void* argument) {
  if (merge == nullptr || argument == nullptr) return ZOLERR_BAD_ARGUMENT;
  return merge->count < 2 ? ZOLERR_WRONG_STATE : ZOLERR_OK;
}

/// Points the chroma of `view` at `rect` in a U and then a V plane of a `width` x `height` picture, which follow one
/// another from `chroma` with tight rows.
void viewChroma(QXIMAGEMERGE_VIEW& view, uint8_t* chroma, int32_t width, int32_t height, const UTIL_RECT& rect) {
  // For a 640 x 480 picture and a rectangle at (16, 8), a chroma row is 320 bytes, U starts 4 *
  // 320 + 8 = 1288 bytes in, and V lies 240 * 320 = 76800 bytes after it. The luma plane and the
  // view's size are left to the caller.
  const size_t chromaRow = static_cast<size_t>(width) / 2;
  uint8_t* u = chroma + static_cast<size_t>(rect.y / 2) * chromaRow + static_cast<size_t>(rect.x / 2);
  view.planes[1] = {static_cast<uint32_t>(chromaRow), u};
  view.planes[2] = {static_cast<uint32_t>(chromaRow), u + static_cast<size_t>(height / 2) * chromaRow};
}

YuvPlanes<const uint8_t> readOnly(const YuvPlanes<uint8_t>& planes) { return {planes[0], planes[1], planes[2]}; }

/// Whether a table is one of the library's own for three exposures and more, which read the luma of the views alone.
bool readsLumaAlone(const QXIMAGEMERGE_WELLNESSIF& table) {
  // Compares function pointers. A single callback that is not listed here makes the answer false,
  // since it might read chroma; the two optional ones may also be null.
  const auto wellness = table.wellness;
  return (wellness == hdr2_linearWellness || wellness == hdr2_unlinearWellness ||
          wellness == hdr2_ghostSelectionMask) &&
         (table.ghostMask == nullptr || table.ghostMask == hdr2_ghostSelectionMask) &&
         (table.createContext == nullptr || table.createContext == hdr2_createContext);
}

/// The chroma of a semi-planar image, split into a U plane and a V plane.
ZOLERROR splitChroma(const ZOLIMAGE& image, OwnedArray<uint8_t>& chroma) {
  const size_t lumaBytes = size_t{static_cast<uint32_t>(image.width)} * static_cast<uint32_t>(image.height);
  const auto pairs = static_cast<uint32_t>(lumaBytes / 4);
  ZOL_TRY(chroma.allocate(2 * size_t{pairs}));
  // The chroma pairs follow the luma directly, without row padding. The first half of the output
  // is later read as U and the second as V by viewChroma.
  const uint8_t* interleaved = image.buffer->data + lumaBytes;
  if (image.colorMode == UTIL_COLORMODE_YUV420SP) {
    zolimagemath_splitInterleavedUVChroma(interleaved, pairs, chroma.data(), chroma.data() + pairs);
  } else {
    zolimagemath_splitInterleavedVUChroma(interleaved, pairs, chroma.data(), chroma.data() + pairs);
  }
  return ZOLERR_OK;
}

/// The view and planes of a rectangle of a source at full size, read in place.
ZOLERROR viewInPlace(const ZOLIMAGE& image, const UTIL_RECT& rect, bool splitsChroma, MergeInputs& inputs,
                     uint32_t index) {
  // View and planes point into the source image, so it has to outlive the inputs. The planes can
  // step over interleaved samples and are right for each layout; the view cannot, and its chroma
  // needs the care below.
  QXIMAGEMERGE_VIEW& view = inputs.views[index];
  view = planarView(image, rect);
  inputs.planes[index] = readOnly(planesOf(image, rect));
  if (image.colorMode == UTIL_COLORMODE_YUV420P) return ZOLERR_OK;
  if (!splitsChroma) {
    // Emptied because planarView has set them as if the chroma were planar, and they would show
    // mixed U and V samples.
    view.planes[kU] = view.planes[kV] = {};
    return ZOLERR_OK;
  }
  OwnedArray<uint8_t>& chroma = inputs.chroma[index];
  // The whole image is split, not just the rectangle, so viewChroma gets the image's full size and
  // the same rectangle. The array stays in the inputs because the view points into it.
  ZOL_TRY(splitChroma(image, chroma));
  viewChroma(view, chroma.data(), image.width, image.height, rect);
  return ZOLERR_OK;
}

}  // namespace

// Describes a rectangle of an image as planar, without copying and without looking at the image's
// colour mode. Rows are taken to be exactly as long as the image is wide.
QXIMAGEMERGE_VIEW planarView(const ZOLIMAGE& image, const UTIL_RECT& rect) {
  const auto width = static_cast<size_t>(image.width);
  uint8_t* pixels = image.buffer->data;
  QXIMAGEMERGE_VIEW view{UTIL_COLORMODE_YUV420P, rect.width, rect.height};
  view.planes[0] = {static_cast<uint32_t>(width),
                    pixels + static_cast<size_t>(rect.y) * width + static_cast<size_t>(rect.x)};
  viewChroma(view, pixels + width * static_cast<size_t>(image.height), image.width, image.height, rect);
  return view;
}

// Like planarView, but correct for semi-planar images too: their chroma planes keep the planar
// widths and heights and get a new start, stride and step.
YuvPlanes<uint8_t> planesOf(const ZOLIMAGE& image, const UTIL_RECT& rect) {
  const QXIMAGEMERGE_VIEW view = planarView(image, rect);
  YuvPlanes<uint8_t> planes{planeOf(view, kLuma), planeOf(view, kU), planeOf(view, kV)};
  if (image.colorMode == UTIL_COLORMODE_YUV420P) return planes;
  // Pairs of samples of both chroma planes, in rows as long as the luma's.
  const auto width = static_cast<size_t>(image.width);
  // With a width of 640 and a rectangle at (16, 8), this is 4 * 640 + 8 * 2 = 2576 bytes past the
  // luma.
  uint8_t* pairs = image.buffer->data + width * static_cast<size_t>(image.height) +
                   static_cast<size_t>(rect.y / 2) * width + static_cast<size_t>(rect.x / 2) * kChromaPair;
  const bool uFirst = image.colorMode == UTIL_COLORMODE_YUV420SP;
  for (const size_t plane : {kU, kV}) {
    // With U first, U starts at byte 0 of a pair and V at byte 1; otherwise the comparison turns
    // round and V gets byte 0.
    const bool first = (plane == kU) == uFirst;
    planes[plane] = {pairs + (first ? 0 : 1), planes[plane].width, planes[plane].height, static_cast<ptrdiff_t>(width),
                     kChromaPair};
  }
  return planes;
}

// Crops the session for a moment to render one rectangle. The caller receives the image only if
// rendering and undoing both succeed; otherwise it is freed here.
ZOLERROR renderCropToImage(ORBA_SESSION* session, const UTIL_RECT& rect, UTIL_SIZE size, ORBA_OUTPUTOPTION option,
                           ZOLIMAGE** image) {
  OwnedImage crop;
  ZOL_TRY(createPlanarImage(size, crop.receive()));
  ZOL_TRY(orba_doCrop(session, rect));
  const ZOLERROR rendered = orba_renderAsRawToBuffer(session, crop.get(), option, nullptr);
  // Undone before either result is examined, so a failed rendering does not leave the crop in the
  // session.
  const ZOLERROR undone = orba_undo(session);
  ZOL_TRY(rendered);
  ZOL_TRY(undone);
  *image = crop.release();
  return ZOLERR_OK;
}

// Fills one view and one set of planes for each source, all of the output size. They point either
// into the source images or into crops owned by the inputs.
ZOLERROR prepareInputs(const QXIMAGEMERGE& merge, const MergeTarget& target, MergeInputs& inputs) {
  // With equal sizes nothing has to be scaled, and the sources are read where they are.
  // RenderKind::kFull brings this about by trimming the valid area to the output.
  const bool inPlace = target.size.width == merge.validArea.width && target.size.height == merge.validArea.height;
  // A blend of two and foreign weighting tables may read chroma through the views, so semi-planar
  // sources then need separate planes.
  const bool splitsChroma = merge.count < kFusedSources || !readsLumaAlone(*merge.table);
  ZOLERROR failure = ZOLERR_OK;
  for (uint32_t index = 0; index < merge.count; ++index) {
    const UTIL_RECT rect = rectOfSource(merge, index);
    const MergeSource& source = merge.sources[index];
    if (inPlace) {
      ZOL_TRY(viewInPlace(*source.image, rect, splitsChroma, inputs, index));
      continue;
    }
    // Stretching fills the whole output size even if the rectangle's proportions differ a little
    // from it.
    const ZOLERROR rendered =
        renderCropToImage(source.session.get(), rect, target.size, ORBA_OUTPUT_STRETCH, inputs.crops[index].receive());
    if (ZOL_FAILED(rendered)) {
      // The loop goes on with the other sources, and the last failure is returned after it.
      failure = rendered;
    } else {
      const ZOLIMAGE& crop = *inputs.crops[index];
      inputs.views[index] = planarView(crop, boundsOf(target.size));
      inputs.planes[index] = readOnly(planesOf(crop, boundsOf(target.size)));
    }
  }
  return failure;
}

ZOLERROR createMask(UTIL_SIZE size, OwnedBitmap& mask) {
  return qxbitmap_create(size.width, size.height, UTIL_COLORMODE_GRAY8, mask.receive());
}

}  // namespace fotoquel

using namespace fotoquel;

// More than a query: it registers the sources and narrows the merge's valid area to the shape of
// the first source.
ZOLERROR qximagemerge_getRenderSize(QXIMAGEMERGE* merge, UTIL_SIZE* size) {
  ZOL_TRY(checkReady(merge, size));
  ZOL_TRY(registerSources(*merge));
  cropToAspect(merge->validArea, merge->sources[0].width, merge->sources[0].height);
  *size = {merge->validArea.width, merge->validArea.height};
  return ZOLERR_OK;
}

// Accepts any positive size here; chooseOutput still refuses one that falls below the minimum
// after rounding to even sides.
ZOLERROR qximagemerge_generatePreview(QXIMAGEMERGE* merge, ZOLIMAGE* image) {
  ZOL_TRY(checkReady(merge, image));
  if (image->width < 1 || image->height < 1) return ZOLERR_BAD_ARGUMENT;
  return render(*merge, nullptr, image, RenderKind::kScaled);
}

ZOLERROR qximagemerge_renderToImage(QXIMAGEMERGE* merge, ZOLIMAGE* image) {
  ZOL_TRY(checkReady(merge, image));
  UTIL_SIZE size{};
  ZOL_TRY(qximagemerge_getRenderSize(merge, &size));
  // Nothing is enlarged, and even sides pass through chooseOutput unchanged, so the output is
  // exactly as large as the image. With a render size of 4000 x 3000, an image 4002 wide is
  // refused.
  if (image->width > size.width || image->height > size.height || image->width % 2 != 0 || image->height % 2 != 0 ||
      image->width < kMinSide || image->height < kMinSide) {
    return ZOLERR_BAD_SIZE;
  }
  ZOL_TRY(render(*merge, nullptr, image, RenderKind::kFull));
  return ZOLERR_OK;
}

// Without an image, the output is as large as the valid area in the first source's shape, and
// deliver encodes the intermediate result as JPEG.
ZOLERROR qximagemerge_renderToStream(QXIMAGEMERGE* merge, QXSTREAM* stream) {
  ZOL_TRY(checkReady(merge, stream));
  return render(*merge, stream, nullptr, RenderKind::kStream);
}
