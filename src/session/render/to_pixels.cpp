// Rendering into images and bitmaps.
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/graph/sinks.h"
#include "fotoquel/jpeg/header.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "session/render/render_job.h"

using namespace fotoquel;

namespace {

// Renders the session into pixels the caller can read, by one of two routes. An image may be
// filled straight by the sequential decoder if canDecodeDirectly agrees; if that decoder refuses,
// or the picture needs work, renderIntoBitmap runs the graph into the bitmap sink. Bitmaps take
// the graph at once. The flags asserted equal here matter because orba_renderToBitmap passes its
// option bits to the sink unconverted.
static_assert(int{ORBA_OUTPUT_ERROR_DIFFUSION} == IPLSINK_ERROR_DIFFUSION &&
              int{ORBA_OUTPUT_ORDERED_DITHER} == IPLSINK_ORDERED_DITHER);

// An untouched baseline JPEG at its own size needs neither the graph nor an index.
bool canDecodeDirectly(const ORBA_SESSION& session, const ZOLIMAGE& image) {
  const auto* header = sourceInterface<ZOLJPEG_HEADER>(session, VOSKEL_HEADER_IID);
  if (header == nullptr || zoljpeg_isProgressive(header) || !baseapi_userStreamIsUnmodified(session) ||
      zoljpeg_getHeaderWidth(header) != image.width || zoljpeg_getHeaderHeight(header) != image.height) {
    return false;
  }
  switch (image.colorMode) {
    case UTIL_COLORMODE_AYUV4444:
    case UTIL_COLORMODE_ARGB8888:
    case UTIL_COLORMODE_RGBA8888:
    case UTIL_COLORMODE_RGB565_FD: return true;
    // This mode shares one chroma sample among 2 by 2 pixels, so a 5 by 4 image, whose last column
    // has no partner, goes through the graph.
    case UTIL_COLORMODE_YUV420P: return image.width % 2 == 0 && image.height % 2 == 0;
    default: return false;
  }
}

// Each stage is built on the one before: the decoder writes to the scan processor, and the steps
// drive the prepared decoder. `decode` therefore has to keep all three until the last step.
ZOLERROR beginDirectDecode(ORBA_SESSION& session, const ZOLIMAGE& image, DirectDecode& decode) {
  ZOL_TRY(zolimagescanproc_create(&image, decode.scanProc.receive()));
  ZOL_TRY(qxsessionsource_getSeqDec(session.input.source.get(), decode.scanProc.get(), decode.decoder.receive()));
  ZOL_TRY(qxseqdec_prepare(decode.decoder.get()));
  return qxseqdec_decode(decode.decoder.get(), decode.steps.receive());
}

// Whether the sequential decoder turns down what the graph may still render.
bool isRefusal(ZOLERROR result) {
  return result == ZOLERR_STEP_COLORMODE || result == ZOLERR_WRONG_STATE || result == ZOLERR_NOT_SUPPORTED ||
         result == ZOLERR_BAD_SIZE || result == ZOLERR_UNSUPPORTED_FORMAT;
}

ZOLERROR renderIntoImage(ORBA_SESSION& session, const ZOLIMAGE& image, ORBA_OUTPUTOPTION option,
                         ZOLITERATOR** iterator) {
  if (!util_isValidImage(&image) || !isValidOutputColorMode(image.colorMode)) return ZOLERR_BAD_ARGUMENT;
  if (overwritesSource(session, {image.buffer->data, image.buffer->size})) return ZOLERR_NOT_ALLOWED;
  if (canDecodeDirectly(session, image)) {
    DirectDecode decode;
    const ZOLERROR begun = beginDirectDecode(session, image, decode);
    if (!ZOL_FAILED(begun)) return RenderJob::runDirect(session, iterator, std::move(decode));
    // A refusal such as ZOLERR_BAD_SIZE drops the half-built decoder and falls through to the
    // graph, while ZOLERR_NO_MEMORY goes back to the caller. Once runDirect has taken over there
    // is no falling back.
    if (!isRefusal(begun)) return begun;
  }
  QXBITMAP view;
  ZOL_TRY(qxbitmaputil_initFromImage(&image, &view));
  return renderIntoBitmap(session, view, placement(session, option), ditherOf(image.colorMode), iterator);
}

}  // namespace

ZOLERROR fotoquel::renderIntoBitmap(ORBA_SESSION& session, const QXBITMAP& bitmap, const IPLFADJUST_PARAMS& adjust,
                                    uint32_t dither, ZOLITERATOR** iterator) {
  const IPLSINKBITMAP_PARAMS sink{bitmap, {0, 0, bitmap.width, bitmap.height}, dither};
  ZOL_TRY(setUpStandardOutput(session, adjust, session.bitmapSink.get(), &sink));
  return RenderJob::runGraph(session, iterator);
}

uint32_t fotoquel::ditherOf(UTIL_COLORMODE mode) {
  switch (mode) {
    case UTIL_COLORMODE_RGB565_FD: return IPLSINK_ORDERED_DITHER | IPLSINK_ERROR_DIFFUSION;
    case UTIL_COLORMODE_RGB565_DITHERING:
    case UTIL_COLORMODE_BGR565_DITHERING: return IPLSINK_ERROR_DIFFUSION;
    default: return 0;
  }
}

// The null iterator makes the render run to its end before this returns. Masking with the stretch
// bit keeps dither bits from affecting the placement.
ZOLERROR orba_renderToBitmap(ORBA_SESSION* session, const QXBITMAP* bitmap, uint32_t options) {
  if (!qxbitmaputil_isValidBitmap(bitmap) || !isValidOutputSize(bitmap->width, bitmap->height))
    return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  if (!isValidOutputColorMode(bitmap->colorMode)) return ZOLERR_BAD_ARGUMENT;
  if (overwritesSource(*session, *bitmap)) return ZOLERR_NOT_ALLOWED;
  return renderIntoBitmap(*session, *bitmap, placement(*session, options & ORBA_OUTPUT_STRETCH), options, nullptr);
}

ZOLERROR orba_renderAsRawToBuffer(ORBA_SESSION* session, ZOLIMAGE* image, ORBA_OUTPUTOPTION option,
                                  ZOLITERATOR** iterator) {
  if (iterator != nullptr) *iterator = nullptr;
  if (image == nullptr || !isValidOutputOption(option) || !isValidOutputSize(image->width, image->height))
    return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  if (image->buffer != nullptr) return renderIntoImage(*session, *image, option, iterator);

  // Buffer sizes are 32 bits wide, so the product is checked at 64: a scanline of 262144 bytes
  // times 16384 rows is 2^32, which would be cut to 0.
  const uint64_t bytes = sizeProduct(image->scanline, image->height);
  if (bytes > UINT32_MAX) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(util_createBuffer(static_cast<uint32_t>(bytes), &image->buffer));
  // On failure the new buffer is destroyed and the image's pointer is null again, as the caller
  // passed it. On success the caller owns the buffer; with an iterator that means only that the
  // render has begun, and a later failing step leaves the buffer in place.
  ScopeGuard takeBack([&] { util_destroyBuffer(std::exchange(image->buffer, nullptr)); });
  ZOL_TRY(renderIntoImage(*session, *image, option, iterator));
  takeBack.dismiss();
  return ZOLERR_OK;
}
