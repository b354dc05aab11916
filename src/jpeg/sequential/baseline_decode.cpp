// The walk of the baseline sequential decoder over the MCUs.

#include "jpeg/sequential/baseline.h"

using namespace fotoquel;

namespace {

ZOLERROR openScan(SEQDEC_JPEG_BASELINE& context) {
  // Whole bytes go into the stream position and the remaining bits into the reader: bit offset
  // 8005 means 1000 bytes and 5 bits. The sum has 64 bits so that it cannot wrap before it is
  // saturated.
  const uint64_t position = uint64_t{context.header->firstMcuPosition} + context.startBitOffset / kByteBits;
  qxstream_abort(context.stream);
  qxstream_seek(context.stream, saturate<uint32_t>(position));
  inputStreamInit(&context.reader, true);
  ZOL_TRY(inputStreamUpdateFromStream(&context.reader, context.stream, 0));
  inputStreamSeek(&context.reader, context.startBitOffset % kByteBits);
  return ZOLERR_OK;
}

/// Points at the first MCU of one of the band's MCU rows.
void prepareDestinationPointers(SEQDEC_JPEG_BASELINE& context, uint32_t rowInBand) {
  // A block covers 8 / scale samples each way. At scale 2 with a vertical factor of 2, the second
  // block row of MCU row 1 starts (1 * 2 + 1) * 4 = 12 lines down. The pointers follow the order
  // of blocks in an MCU, and decoding moves them right, so each MCU row needs them set anew.
  const size_t side = ZOLJPEG_BLOCK_SIDE / context.scale;
  uint8_t** destination = context.destinations.data();
  for (uint32_t c = 0; c < context.band->sampling->componentCount; ++c) {
    const QXBITMAP_SLOT& plane = context.band->bitmap.planes[c];
    for (uint32_t v = 0; v < context.verticalFactors[c]; ++v) {
      uint8_t* row = plane.data + (rowInBand * context.verticalFactors[c] + v) * side * plane.scanline;
      for (uint32_t h = 0; h < context.horizontalFactors[c]; ++h) *destination++ = row + h * side;
    }
  }
}

ZOLERROR decodeMcuRow(SEQDEC_JPEG_BASELINE& context, uint32_t& remaining) {
  for (uint32_t column = 0; column < context.mcusPerRow && remaining != 0; ++column) {
    if (context.decodeMcu(&context, &context.band->bitmap, context.blocksPerMcu) == 0) {
      return ZOL_FAILED(context.streamResult) ? context.streamResult : ZOLERR_ENDED_EARLY;
    }
    // No marker is looked for after the last MCU. After a marker the DC prediction starts afresh,
    // so the predictors have to be reset with the counter.
    if (--remaining != 0 && context.restartInterval != 0 && ++context.restartCounter >= context.restartInterval) {
      ZOL_TRY(skipRestartMarker(context.reader, context.stream));
      context.resetPredictors();
      context.restartCounter = 0;
    }
  }
  return ZOLERR_OK;
}

ZOLERROR decodeScan(SEQDEC_JPEG_BASELINE& context, const ZOLSCANPROC& owner) {
  context.streamResult = ZOLERR_OK;
  ZOL_TRY(openScan(context));
  for (uint32_t remaining = context.mcusToDecode; remaining != 0;) {
    // Once no MCUs remain, the band's other rows pass without decoding, and the partly filled band
    // is still handed over. Five MCU rows at two per band make three bands.
    for (uint32_t row = 0; row < context.mcuRowsPerBand; ++row) {
      prepareDestinationPointers(context, row);
      ZOL_TRY(decodeMcuRow(context, remaining));
    }
    ZOL_TRY(seqdecCallScanlineFunction(context, owner));
  }
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR seqdec_jpeg_baseline_decode(ZOLSEQDEC* decoder, ZOLSEQDEC_STATUS* status) {
  if (decoder == nullptr || status == nullptr) return ZOLERR_BAD_ARGUMENT;
  auto& context = *static_cast<SEQDEC_JPEG_BASELINE*>(decoder->implementation);
  const ZOLSCANPROC& owner = *decoder->owner;
  *status = ZOLSEQDEC_STOPPED;
  if (!context.band) return ZOLERR_WRONG_STATE;

  const ZOLERROR result = decodeScan(context, owner);
  qxstream_abort(context.stream);
  // Published after a failure too, with the tags recorded up to there. The pointer holds until the
  // next setting of a scale replaces the recording.
  context.settings.recorded = {context.recordedBytes, context.recording.data()};
  // When the data runs out, the owner is told of the end, but the unfinished band is not delivered
  // and the status stays at stopped.
  if (result == ZOLERR_ENDED_EARLY) ZOL_TRY(owner.end(owner.context));
  ZOL_TRY(result);
  *status = ZOLSEQDEC_COMPLETE;
  return ZOLERR_OK;
}
