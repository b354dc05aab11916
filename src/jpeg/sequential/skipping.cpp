// Moving through a baseline scan without producing samples.

#include "jpeg/entropy/block_decoder.h"
#include "jpeg/sequential/baseline.h"

using namespace fotoquel;

namespace {

/// Passes up to `count` markers that begin before the window's end, counting them down.
/// @return the position behind the last of them, or the window's end.
uint32_t passMarkersInWindow(const INPUTSTREAM& reader, int32_t& count) {
  // Rounds down to the byte that holds the next unread bit: bit 83 lies in byte 10.
  uint32_t position = offsetInData(reader) / kByteBits;
  while (count > 0 && position < reader.end) {
    const void* prefix = std::memchr(reader.data + position, kMarkerPrefix, reader.end - position);
    if (prefix == nullptr) return reader.end;
    // Only the prefix is stepped over, so in a run of prefix bytes the last one can still begin a
    // marker.
    position = static_cast<uint32_t>(static_cast<const uint8_t*>(prefix) - reader.data) + 1;
    // Compared with the data's size, not the window's end, so a marker whose prefix is the
    // window's last byte still counts.
    if (position < reader.size && isRestartMarker(reader.data[position])) {
      ++position;
      --count;
    }
  }
  return position;
}

}  // namespace

ZOLERROR zoljpeg_search(INPUTSTREAM* reader, QXSTREAM* stream, SEQDEC_JPEG_BASELINE* context, uint32_t mcuCount) {
  if (reader == nullptr || context == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(seqdec_jpeg_skip_init(*context));
  BitReader bits(*reader);
  for (; mcuCount != 0; --mcuCount) {
    for (const uint8_t c : std::span(context->blockComponents).first(context->blocksPerMcu)) {
      ZOLJPEG_COMPONENT& component = context->components[c];
      ZOL_TRY(bits.keepWindow(stream));
      // DC values are coded as differences, so each has to be decoded to keep the predictor right
      // for the first MCU after the skip. AC values depend on no earlier block and are just passed
      // over.
      component.dcPredictor = decodeDcLevel(bits, component, component.dcPredictor);
      skipAc(bits, *component.acDecoder);
    }
    if (bits.overran()) return ZOLERR_CORRUPT_DATA;
  }
  return ZOLERR_OK;
}

ZOLERROR searchRestartMarkers(INPUTSTREAM* reader, QXSTREAM* stream, SEQDEC_JPEG_BASELINE* context, int32_t count) {
  if (reader == nullptr || context == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Without a marker to pass, the predictors and the counter must stay as they are, since decoding
  // goes on within the same interval.
  if (count < 1) return ZOLERR_OK;
  context->resetPredictors();
  context->restartCounter = 0;
  for (;;) {
    // Seeks even when markers are still missing, so that the next window is searched from where
    // this one ended.
    inputStreamSeek(reader, passMarkersInWindow(*reader, count) * kByteBits);
    if (count == 0) return ZOLERR_OK;
    if (reader->endOfStream != 0) return ZOLERR_NOT_ALLOWED;
    ZOL_TRY(inputStreamUpdateFromStream(reader, stream, INPUTSTREAM_WINDOW));
  }
}

ZOLERROR seqdec_jpeg_baseline_skipMCUs(uint32_t currentMcu, uint32_t count, SEQDEC_JPEG_BASELINE* context,
                                       INPUTSTREAM* reader, QXSTREAM* stream) {
  if (context == nullptr) return ZOLERR_BAD_ARGUMENT;
  const uint32_t interval = context->header->restartInterval;
  if (interval == 0 || count == 0) return zoljpeg_search(reader, stream, context, count);

  // No marker follows the picture's last MCU.
  const uint64_t target = uint64_t{currentMcu} + count;
  // With interval 10, current MCU 7 and count 18, the target is 25 and its interval 2: two markers
  // are passed and 5 MCUs decoded. If the picture ends at MCU 30, target 30 counts as interval 2,
  // leaving 10 to decode.
  const uint64_t lastInterval = (target == context->mcuCount() ? target - 1 : target) / interval;
  const uint64_t lastRestart = lastInterval * interval;
  ZOL_TRY(searchRestartMarkers(reader, stream, context, saturate<int32_t>(lastInterval - currentMcu / interval)));
  context->restartCounter = static_cast<uint32_t>(target - lastRestart);
  // The minimum matters when no marker is passed: from MCU 12 a count of 3 puts the counter at 5,
  // yet only 3 MCUs are left to skip.
  return zoljpeg_search(reader, stream, context, std::min(count, context->restartCounter));
}
