// The object that ties a decoding context to its owner.

#include "jpeg/entropy/block_decoder.h"
#include "jpeg/sequential/baseline.h"
#include "jpeg/sequential/progressive.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kOneBand = 1;

/// Makes the object, starts its owner, and has `setUp(scale)` prepare the context.
template <class SetUp>
ZOLERROR wrap(ZOLSCANPROC* owner, void* context, const ZOLJPEG_HEADER* header, uint32_t bandBudget, ZOLSEQDEC** out,
              SetUp setUp) {
  // `out` is cleared before the remaining checks, so every later failure leaves the caller with
  // null.
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (owner == nullptr || context == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Frees the object if the owner's start or setUp fails. The caller's context survives that, as
  // the object is created without a destroy function for it.
  Owned<ZOLSEQDEC, zolseqdec_destroy> decoder;
  // This pointer also serves as the type tag by which baselineOf and contextOf recognise the
  // implementation.
  ZOLSEQDEC_DECODE* decode = header->progressive != 0 ? seqdec_jpeg_progressive_decode : seqdec_jpeg_baseline_decode;
  ZOL_TRY(zolseqdec_create(context, nullptr, decode, owner, bandBudget, decoder.receive()));
  decoder->info = {header->width, header->height, 0};
  uint32_t scale = 0;
  // The owner chooses the scale, so it has to start before setUp can size the context.
  ZOL_TRY(owner->start(owner->context, header->width, header->height, kDcScale, header->colorSpacing, &scale));
  ZOL_TRY(setUp(scale));
  *out = decoder.release();
  return ZOLERR_OK;
}

ZOLERROR startOver(SEQDEC_JPEG_BASELINE* context, uint32_t scale) {
  context->resetPredictors();
  return seqdec_jpeg_baseline_set_scale(context, scale);
}

// Rewinding makes the next decode call reset the scans, and createBand supplies the band that
// decoding insists on.
ZOLERROR startOver(SEQDEC_JPEG_PROGRESSIVE* context, uint32_t scale) {
  context->nextMcuRow = 0;
  return createBand(*context, scale);
}

// Null for a missing decoder and for one whose decode function is not the baseline one, so callers
// need a single check.
SEQDEC_JPEG_BASELINE* baselineOf(const ZOLSEQDEC* decoder) {
  if (decoder == nullptr || decoder->decode != seqdec_jpeg_baseline_decode) return nullptr;
  return static_cast<SEQDEC_JPEG_BASELINE*>(decoder->implementation);
}

// The void pointer is cast to its exact type before it converts to the shared base. Whatever is
// not progressive goes through baselineOf, which yields null for foreign decoders.
BandDecoder* contextOf(const ZOLSEQDEC* decoder) {
  if (decoder == nullptr || decoder->decode != seqdec_jpeg_progressive_decode) return baselineOf(decoder);
  return static_cast<SEQDEC_JPEG_PROGRESSIVE*>(decoder->implementation);
}

}  // namespace

// A null destroyImplementation leaves the implementation in the caller's ownership.
ZOLERROR zolseqdec_create(void* implementation, ZOLSEQDEC_DESTROY* destroyImplementation, ZOLSEQDEC_DECODE* decode,
                          ZOLSCANPROC* owner, uint32_t bandBudget, ZOLSEQDEC** decoder) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *decoder = allocate<ZOLSEQDEC>(implementation, destroyImplementation, decode, owner, bandBudget,
                                 uint32_t{ZOLSEQDEC_STATE_CREATED})
                 .release();
  return *decoder != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void zolseqdec_destroy(ZOLSEQDEC* decoder) {
  if (decoder != nullptr && decoder->destroy != nullptr) decoder->destroy(decoder->implementation);
  destroy(decoder);
}

ZOLERROR zolseqdec_getImageInfo(const ZOLSEQDEC* decoder, ZOLSEQDEC_IMAGEINFO* info) {
  if (decoder == nullptr || info == nullptr) return ZOLERR_BAD_ARGUMENT;
  *info = decoder->info;
  return ZOLERR_OK;
}

// Hands out the pointer that the context itself uses, not a copy.
ZOLERROR zolseqdec_getJpegHeader(const ZOLSEQDEC* decoder, ZOLJPEG_HEADER** header) {
  if (contextOf(decoder) == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  *header = contextOf(decoder)->header;
  return ZOLERR_OK;
}

// The settings lie inside the context, so writes through the pointer change the decoder's own.
// Progressive decoders get ZOLERR_BAD_ARGUMENT.
ZOLERROR zolseqdec_getJpegSettings(const ZOLSEQDEC* decoder, ZOLSEQDEC_JPEGSETTINGS** settings) {
  if (baselineOf(decoder) == nullptr || settings == nullptr) return ZOLERR_BAD_ARGUMENT;
  *settings = &baselineOf(decoder)->settings;
  return ZOLERR_OK;
}

// `context` must be of the type that header->progressive implies, because the casts below cannot
// check it.
ZOLERROR zolseqdec_jpegCreate(ZOLSCANPROC* owner, void* context, const ZOLJPEG_HEADER* header, uint32_t bandBudget,
                              uint32_t /*reserved*/, ZOLSEQDEC** decoder) {
  return wrap(owner, context, header, bandBudget, decoder, [&](uint32_t scale) {
    return header->progressive != 0 ? startOver(static_cast<SEQDEC_JPEG_PROGRESSIVE*>(context), scale)
                                    : startOver(static_cast<SEQDEC_JPEG_BASELINE*>(context), scale);
  });
}

ZOLERROR zolseqdec_jpegCreate_slice(ZOLSCANPROC* owner, SEQDEC_JPEG_BASELINE* context, const ZOLJPEG_HEADER* header,
                                    uint32_t bitOffset, uint32_t firstMcuRow, uint32_t mcuRowCount,
                                    ZOLSEQDEC** decoder) {
  // A null header passes here and is refused in wrap.
  if (header != nullptr && header->progressive != 0) return ZOLERR_NOT_SUPPORTED;
  return wrap(owner, context, header, kOneBand, decoder, [&](uint32_t scale) -> ZOLERROR {
    ZOL_TRY(startOver(context, scale));
    // Summed in 64 bits: first row 4294967295 plus 1 row would wrap to 0 in 32 bits and pass the
    // test.
    if (uint64_t{firstMcuRow} + mcuRowCount > context->mcuRows) return ZOLERR_BAD_ARGUMENT;
    // Limits decoding to the slice: 3 rows of 40 MCUs make 120.
    context->mcusToDecode = context->mcusPerRow * mcuRowCount;
    return seqdec_jpeg_baseline_seek(context, firstMcuRow, bitOffset);
  });
}

ZOLERROR zolseqdec_create_fromReinited(ZOLSCANPROC* owner, SEQDEC_JPEG_BASELINE* context, ZOLSEQDEC** decoder) {
  // The header is read before wrap checks its arguments, hence the test for a null context.
  return wrap(owner, context, context != nullptr ? context->header : nullptr, kOneBand, decoder,
              [&](uint32_t) -> ZOLERROR {
                // A slice may have left a smaller count behind, so it is set to the whole picture
                // again. The owner's scale is ignored, as the band made earlier stays in use.
                context->mcusToDecode = context->mcuCount();
                return context->band && context->header->progressive == 0 ? ZOLERR_OK : ZOLERR_WRONG_STATE;
              });
}
