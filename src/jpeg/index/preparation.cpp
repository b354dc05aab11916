// The states that a decoder goes through until it is prepared.
#include "jpeg/index/preparation.h"

#include "jpeg/index/recorder.h"

using namespace fotoquel;
using State = VOSKEL_DECODER::State;

namespace {

constexpr uint16_t kMostCommentsInSteps = 3;

/// The progression that encoders write unless told otherwise: DC first, then each component's AC in bands and bits,
/// ten scans for YCbCr and two plus four a component for the rest.
constexpr uint32_t kColorScans = 10;
constexpr uint32_t kScansPerComponent = 4;

}  // namespace

ZOLERROR fotoquel::beginRecording(VOSKEL_DECODER& decoder) {
  if (decoder.state == State::kCreated) ZOL_TRY(prepareForIndexingAlloc(decoder));
  decoder.preparation.reset(allocate<VOSKEL_PREPARECONTEXT>(decoder).release());
  if (!decoder.preparation) return ZOLERR_NO_MEMORY;
  decoder.index.recordedMcus = 0;
  decoder.index.segments.truncate(0);
  decoder.segments = {};
  inputStreamInit(&decoder.reader, 1);
  if (decoder.cache) decoder.cache->clear();
  decoder.indexesOnTheWay = false;
  decoder.state = State::kPreparing;
  return ZOLERR_OK;
}

ZOLERROR fotoquel::endRecording(VOSKEL_DECODER& decoder, ZOLERROR result) {
  if (result == ZOLERR_OK) return result;
  decoder.preparation.reset();
  qxstream_abort(decoder.stream);
  decoder.state = result == ZOLERR_FINISHED || result == ZOLERR_ENDED_EARLY ? State::kPrepared : State::kFailed;
  decoder.endsEarly = result == ZOLERR_ENDED_EARLY;
  return result;
}

namespace {

ZOLERROR recordStep(VOSKEL_DECODER& decoder, QXSTREAM* tags) {
  return endRecording(decoder, voskel_prepareIteration(decoder, *decoder.preparation, tags));
}

ZOLERROR recordTheRest(VOSKEL_DECODER& decoder, QXSTREAM* tags) {
  ZOLERROR result = ZOLERR_OK;
  while (result == ZOLERR_OK) result = recordStep(decoder, tags);
  return result == ZOLERR_FINISHED ? ZOLERR_OK : result;
}

/// Nobody aborts after a single call, so a failure leaves the decoder ready for another attempt.
ZOLERROR recordAll(VOSKEL_DECODER& decoder, QXSTREAM* tags) {
  ZOL_TRY(beginRecording(decoder));
  const ZOLERROR result = recordTheRest(decoder, tags);
  if (decoder.state == State::kFailed) decoder.state = State::kSetUp;
  return result;
}

}  // namespace

ZOLERROR fotoquel::checkPreparable(const VOSKEL_DECODER* decoder) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  return decoder->state == State::kFailed || decoder->state == State::kAborted ? ZOLERR_WRONG_STATE : ZOLERR_OK;
}

void fotoquel::voskel_destroyPrepareContext(VOSKEL_PREPARECONTEXT* context) { destroy(context); }

ZOLERROR fotoquel::prepareForIndexingAlloc(VOSKEL_DECODER& decoder) {
  if (decoder.blocksPerMcu > ZOLJPEG_MAX_MCU_BLOCKS) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(seqdec_jpeg_huffman_init(decoder));
  ZOL_TRY(seqdec_jpeg_context_init(decoder, &decoder.reader));
  for (const ZOLJPEG_COMPONENT& component : std::span(decoder.components).first(decoder.header->componentCount)) {
    if (!huffman_ensuresValidJpegCategoryAndCodeLength(component.dcDecoder, false) ||
        !huffman_ensuresValidJpegCategoryAndCodeLength(component.acDecoder, true)) {
      return ZOLERR_CORRUPT_DATA;
    }
  }
  ZOL_TRY(seqdec_jpeg_skip_init(decoder));
  ZOL_TRY(decoder.index.allocate(decoder.mcuCount(), decoder.blocksPerMcu));
  if (decoder.state == State::kCreated) decoder.state = State::kSetUp;
  return ZOLERR_OK;
}

int voskel_isDecoderPrepared(const VOSKEL_DECODER* decoder) { return decoder->state == State::kPrepared; }

// A baseline picture takes a step for each 1024 MCUs; a progressive one takes a step for each scan, one for its end and
// one for each MCU row. Its scans are not known until they are read.
uint32_t voskel_getPrepareDecoderIterCount(const VOSKEL_DECODER* decoder) {
  if (!decoder->header->progressive) return divideUp(decoder->mcuCount(), kMcusPerStep);
  const ZOLJPEG_HEADER& header = *decoder->header;
  const uint32_t components = header.componentCount;
  const uint32_t usualScans = components == kColorComponents ? kColorScans : 2 + kScansPerComponent * components;
  // The rows are counted when the scans have been read.
  const auto mcuHeight = static_cast<uint32_t>(McuLayout(header.colorSpacing).height);
  return usualScans + 1 + divideUp<uint32_t>(header.height, std::max(mcuHeight, 1u));
}

ZOLERROR voskel_prepareDecoder(VOSKEL_DECODER* decoder, QXSTREAM* tags) {
  ZOL_TRY(checkPreparable(decoder));
  if (decoder->state == State::kPrepared) return ZOLERR_OK;
  if (decoder->header->progressive) return voskel_progressiveTranscode(decoder);
  return decoder->state == State::kPreparing ? recordTheRest(*decoder, tags) : recordAll(*decoder, tags);
}

ZOLERROR voskel_startPrepareDecoder(VOSKEL_DECODER* decoder) {
  ZOL_TRY(checkPreparable(decoder));
  if (decoder->header->commentCount > kMostCommentsInSteps) return ZOLERR_UNSUPPORTED_FORMAT;
  if (decoder->hasStartedPreparing()) return ZOLERR_OK;
  if (!decoder->header->progressive) return beginRecording(*decoder);
  decoder->state = State::kPreparing;
  return ZOLERR_OK;
}

ZOLERROR voskel_iterPrepareDecoder(VOSKEL_DECODER* decoder, QXSTREAM* tags) {
  ZOL_TRY(checkPreparable(decoder));
  if (decoder->state == State::kPrepared) return ZOLERR_FINISHED;
  if (decoder->header->progressive) return voskel_progressiveIterateTranscode(decoder);
  return decoder->state == State::kPreparing ? recordStep(*decoder, tags) : ZOLERR_WRONG_STATE;
}

void voskel_abortPrepareDecoder(VOSKEL_DECODER* decoder) {
  if (decoder == nullptr || (decoder->state != State::kPreparing && decoder->state != State::kFailed)) return;
  decoder->preparation.reset();
  decoder->transcoder.reset();
  decoder->state = State::kAborted;
  moveStreamTo(decoder->stream, decoder->creationPosition);
}

ZOLERROR voskelRebuildIndex(VOSKEL_DECODER* decoder) {
  ZOL_TRY(checkPreparable(decoder));
  if (decoder->header->progressive) return ZOLERR_NOT_SUPPORTED;
  return recordAll(*decoder, nullptr);
}
