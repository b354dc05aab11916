/*
 * Decodes a progressive JPEG and passes its rows to a scanline owner in bands. Creation takes over
 * a header of its own and the state shared with the baseline decoder; prepare parses the scans
 * once; decode then turns MCU rows into samples. Decoding is refused until prepare has succeeded
 * and a band exists. nextMcuRow carries the position from one decode call to the next.
 */
#include "jpeg/sequential/progressive.h"

using namespace fotoquel;

namespace {

ZOLERROR decodeBand(SEQDEC_JPEG_PROGRESSIVE& context, const ZOLSCANPROC& owner) {
  if (context.nextMcuRow == 0) {
    jprog_reInitialiseDecoder(context.scans);
    context.band->firstRow = 0;
  }
  // `row` counts within the band and nextMcuRow within the picture: 5 MCU rows at 2 per band give
  // bands of 2, 2 and 1.
  for (uint32_t row = 0; row < context.mcuRowsPerBand && context.nextMcuRow < context.mcuRows; ++row) {
    ZOL_TRY(jprog_decodeMcuRow(context.scans, context.nextMcuRow++, context.scale, context));
    jprog_doIdct(context.scans, context, context.band->bitmap, context.scale, row);
  }
  return seqdecCallScanlineFunction(context, owner);
}

/// ZOLERR_OK while rows are left.
ZOLERROR decodeBands(SEQDEC_JPEG_PROGRESSIVE& context, const ZOLSCANPROC& owner, uint32_t budget) {
  for (;; budget -= context.scale) {
    ZOL_TRY(decodeBand(context, owner));
    if (context.nextMcuRow == context.mcuRows)
      return context.scans.isIncomplete() ? ZOLERR_ENDED_EARLY : ZOLERR_FINISHED;
    // Tested before the subtraction, so the unsigned budget cannot wrap. Budget 4 at scale 2 gives
    // two bands, and a budget of 0 still gives one.
    if (budget <= context.scale) return ZOLERR_OK;
  }
}

}  // namespace

ZOLERROR seqdec_jpeg_progressive_create(QXSTREAM* stream, const ZOLJPEG_HEADER* header, SEQDEC_JPEG_PROGRESSIVE** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (stream == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<SEQDEC_JPEG_PROGRESSIVE> context = allocate<SEQDEC_JPEG_PROGRESSIVE>();
  if (!context) return ZOLERR_NO_MEMORY;
  qxstream_seek(stream, header->startPosition);
  // The caller's header supplies just the start position; the context works from the copy parsed
  // here.
  ZOL_TRY(parseOwnHeader(stream, ZOLJPEG_OWNER_SEQUENTIAL, context->ownHeader));
  context->header = context->ownHeader.get();
  context->stream = stream;
  if (context->header->progressive == 0) return ZOLERR_NOT_SUPPORTED;
  ZOL_TRY(seqdec_jpeg_baseline_init(*context));
  *out = context.release();
  return ZOLERR_OK;
}

void seqdec_jpeg_progressive_destroy(SEQDEC_JPEG_PROGRESSIVE* context) { destroy(context); }

ZOLERROR seqdec_jpeg_progressive_prepare(SEQDEC_JPEG_PROGRESSIVE* context, uint32_t* /*checksum*/) {
  if (context == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (context->prepared) return ZOLERR_OK;
  ZOLERROR result = ZOLERR_OK;
  while (result == ZOLERR_OK) result = jprog_parseImage(context->scans, *context->header, context->stream);
  ZOL_TRY(result);
  ZOL_TRY(jprog_initialiseDecoder(context->scans, *context));
  context->prepared = true;
  return ZOLERR_OK;
}

ZOLERROR seqdec_jpeg_progressive_decode(ZOLSEQDEC* decoder, ZOLSEQDEC_STATUS* status) {
  if (decoder == nullptr || status == nullptr) return ZOLERR_BAD_ARGUMENT;
  auto& context = *static_cast<SEQDEC_JPEG_PROGRESSIVE*>(decoder->implementation);
  const ZOLSCANPROC& owner = *decoder->owner;
  *status = ZOLSEQDEC_STOPPED;
  if (!context.prepared || !context.band) return ZOLERR_WRONG_STATE;

  const ZOLERROR result = decodeBands(context, owner, decoder->bandBudget);
  if (result == ZOLERR_OK) {
    *status = ZOLSEQDEC_MORE;
    return ZOLERR_OK;
  }
  // Failure rewinds as well, so the next call starts a new pass in decodeBand.
  context.nextMcuRow = 0;
  owner.end(owner.context);
  if (result != ZOLERR_FINISHED) return result == ZOLERR_CORRUPT_DATA ? ZOLERR_ENDED_EARLY : result;
  *status = ZOLSEQDEC_COMPLETE;
  return ZOLERR_OK;
}

ZOLERROR seqdec_jpeg_progressive_getHeader(const ZOLSEQDEC* decoder, ZOLJPEG_HEADER** header) {
  return zolseqdec_getJpegHeader(decoder, header);
}
