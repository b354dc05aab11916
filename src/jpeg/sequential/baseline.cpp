// Creating and setting up the baseline sequential decoder.

#include "jpeg/sequential/baseline.h"

#include "fotoquel/jpeg/korvex_index.h"

using namespace fotoquel;

namespace {

// Prepares reading or recording of the tags, one for each block. Tags supplied by the caller take
// precedence, and then no room for recording is made. When the picture is unsuited or too small,
// recordTags is cleared, which shows the caller that none will come. For 100 MCUs of 6 blocks the
// recording takes 1200 bytes.
ZOLERROR setUpTags(SEQDEC_JPEG_BASELINE& context) {
  constexpr uint32_t kFewestIndexedMcus = 4;
  ZOLSEQDEC_JPEGSETTINGS& settings = context.settings;
  context.recording.reset();
  context.recordedBytes = 0;
  // It may still point into the recording that was just released.
  settings.recorded = {};
  context.unreadTags = {settings.tags.data, settings.tags.data != nullptr ? settings.tags.size : 0};
  if (settings.recordTags == 0) return ZOLERR_OK;
  if (voskelCanCompressIndex(context.header) == 0 || context.mcuCount() < kFewestIndexedMcus) settings.recordTags = 0;
  if (settings.recordTags == 0 || settings.tags.data != nullptr) return ZOLERR_OK;
  return context.recording.allocate(sizeProduct(context.mcuCount(), context.blocksPerMcu, context.kTagSize));
}

ZOLSEQDEC_MCUFUNCTION* mcuFunctionOf(const ZOLSEQDEC_JPEGSETTINGS& settings, uint32_t scale) {
  // Scales are powers of two, so 1, 2, 4 and 8 give the places 0 to 3. A caller's table may leave
  // a place NULL to keep the standard function there.
  const int index = std::countr_zero(scale);
  const bool replaced = settings.mcuFunctions != nullptr && settings.mcuFunctions[index] != nullptr;
  return (replaced ? settings.mcuFunctions : JPEG_mcuFunctions)[index];
}

ZOLERROR setUpScale(SEQDEC_JPEG_BASELINE& context, uint32_t scale) {
  const ZOLJPEG_HEADER& header = *context.header;
  // A reinitialisation parses a new picture into the same header, while the component records
  // still describe the colour spacing of the first one.
  if (header.progressive != 0 || header.colorSpacing != context.colorSpacing ||
      header.componentCount != zoljpeg_getNumberOfComponents(header.colorSpacing)) {
    return ZOLERR_UNSUPPORTED_FORMAT;
  }
  ZOL_TRY(seqdec_jpeg_baseline_init(context));
  ZOL_TRY(createBand(context, scale));
  // The reduced scales leave part of a block's AC codes undecoded and have to step over them.
  if (scale > 1) ZOL_TRY(seqdec_jpeg_skip_init(context));
  context.restartInterval = header.restartInterval;
  context.restartCounter = 0;
  // Setting a scale returns to the start of the scan, so a seek has to come after it.
  context.startBitOffset = 0;
  context.mcusToDecode = context.mcuCount();
  context.decodeMcu = mcuFunctionOf(context.settings, scale);
  return setUpTags(context);
}

}  // namespace

ZOLERROR seqdec_jpeg_baseline_create(QXSTREAM* stream, ZOLJPEG_HEADER* header, SEQDEC_JPEG_BASELINE** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<SEQDEC_JPEG_BASELINE> context = allocate<SEQDEC_JPEG_BASELINE>();
  if (!context) return ZOLERR_NO_MEMORY;
  // A header passed in stays the caller's and must outlive the decoder. Without one, the decoder
  // parses and owns its own.
  if (header != nullptr) {
    qxstream_seek(stream, header->firstMcuPosition);
  } else {
    ZOL_TRY(parseOwnHeader(stream, ZOLJPEG_OWNER_SEQUENTIAL, context->ownHeader));
    header = context->ownHeader.get();
  }
  if (header->progressive != 0) return ZOLERR_NOT_SUPPORTED;
  context->header = header;
  context->stream = stream;
  context->colorSpacing = header->colorSpacing;
  ZOL_TRY(seqdec_jpeg_baseline_init(*context));
  ZOL_TRY(seqdec_jpeg_huffman_init(*context));
  ZOL_TRY(seqdec_jpeg_context_init(*context, &context->reader));
  *out = context.release();
  return ZOLERR_OK;
}

void seqdec_jpeg_baseline_destroy(SEQDEC_JPEG_BASELINE* context) { destroy(context); }

// Makes a second decoder that shares the header and the Huffman decoders, so the original has to
// outlive it. The copy starts without a scale or a band, and needs seqdec_jpeg_baseline_set_scale
// before it can decode, seek or be reinitialised.
ZOLERROR seqdec_jpeg_baseline_dup(const SEQDEC_JPEG_BASELINE* context, QXSTREAM* stream, SEQDEC_JPEG_BASELINE** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (context == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<SEQDEC_JPEG_BASELINE> copy = allocate<SEQDEC_JPEG_BASELINE>();
  if (!copy) return ZOLERR_NO_MEMORY;
  copy->header = context->header;
  copy->stream = stream;
  copy->colorSpacing = context->colorSpacing;
  copy->components = context->components;
  // The copied records still point at the original's reader, and the two decoders would disturb
  // each other's position.
  for (ZOLJPEG_COMPONENT& component : copy->components) component.reader = &copy->reader;
  copy->blockComponents = context->blockComponents;
  copy->blocksPerMcu = context->blocksPerMcu;
  copy->mcusPerRow = context->mcusPerRow;
  copy->mcuRows = context->mcuRows;
  *out = copy.release();
  return ZOLERR_OK;
}

// A copy owns neither the header nor the Huffman decoders that it points to.
void seqdec_jpeg_baseline_destroy_dup(SEQDEC_JPEG_BASELINE* copy) { destroy(copy); }

ZOLERROR seqdec_jpeg_baseline_set_scale(SEQDEC_JPEG_BASELINE* context, uint32_t scale) {
  if (context == nullptr) return ZOLERR_BAD_ARGUMENT;
  const ZOLERROR result = setUpScale(*context, scale);
  // The band doubles as the sign that the decoder is ready. Setting up the tags can fail after the
  // band was made, and decoding must then be refused.
  if (ZOL_FAILED(result)) context->band.reset();
  return result;
}

ZOLERROR seqdec_jpeg_baseline_reinit(SEQDEC_JPEG_BASELINE* context, QXSTREAM* stream) {
  if (context == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (context->scale == 0) return ZOLERR_WRONG_STATE;
  // If the new header cannot be parsed, no band of the old picture is left to decode into.
  context->band.reset();
  context->stream = stream;
  context->resetPredictors();
  ZOL_TRY(zoljpeg_parseHeader(stream, context->header, true));
  return seqdec_jpeg_baseline_set_scale(context, context->scale);
}

ZOLERROR seqdec_jpeg_baseline_seek(SEQDEC_JPEG_BASELINE* context, uint32_t mcuRow, uint32_t bitOffset) {
  if (context == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!context->band) return ZOLERR_WRONG_STATE;
  if (mcuRow > context->mcuRows) return ZOLERR_BAD_ARGUMENT;
  context->band->firstRow = static_cast<int32_t>(mcuRow * context->mcuHeight / context->scale);
  // Counts the MCUs since the last marker before the new place. With 20 MCUs per row, row 3 and an
  // interval of 8, 60 % 8 gives 4, so the next marker follows four MCUs later.
  if (context->restartInterval != 0) context->restartCounter = context->mcusPerRow * mcuRow % context->restartInterval;
  context->startBitOffset = bitOffset;
  return ZOLERR_OK;
}

ZOLJPEG_BASEDECODER* seqdec_jpeg_baseline_getBase(SEQDEC_JPEG_BASELINE* context) { return context; }

void seqdec_jpeg_baseline_getHeader(const SEQDEC_JPEG_BASELINE* context, ZOLJPEG_HEADER** header) {
  *header = context->header;
}
