/*
 * Lets the requests of a render build the index, in place of a separate pass beforehand. A caller
 * checks that the decoder qualifies, begins the recording, and then makes its requests, which add
 * MCUs to the index. Finishing hands what is left to the ordinary preparation and reports whether
 * the data fell short.
 */
#include "jpeg/random_access/indexing_on_the_way.h"

#include "jpeg/index/preparation.h"

namespace fotoquel {

using State = VOSKEL_DECODER::State;

bool canIndexOnTheWay(const VOSKEL_DECODER* decoder, const QXSTREAM* tags) {
  if (decoder == nullptr || tags != nullptr || decoder->header->progressive || decoder->compressedIndex.size != 0) {
    return false;
  }
  const bool waits =
      decoder->state == State::kCreated || decoder->state == State::kSetUp || decoder->state == State::kPreparing;
  // Drawing while recording finds each block's target by its place in the layout, so the layout
  // must have as many blocks as the scan's MCU.
  return waits && decoder->layout.blockCount == static_cast<int>(decoder->blocksPerMcu);
}

bool cannotPrepare(const VOSKEL_DECODER* decoder) { return ZOL_FAILED(checkPreparable(decoder)); }

bool hasStartedPreparing(const VOSKEL_DECODER* decoder) { return decoder->hasStartedPreparing(); }

ZOLERROR beginIndexingOnTheWay(VOSKEL_DECODER* decoder) {
  ZOL_TRY(checkPreparable(decoder));
  if (voskel_isDecoderPrepared(decoder)) return ZOLERR_OK;
  // A preparation already under way goes on from what it has recorded.
  if (decoder->state != State::kPreparing) ZOL_TRY(beginRecording(*decoder));
  decoder->indexesOnTheWay = true;
  return ZOLERR_OK;
}

ZOLERROR finishIndexingOnTheWay(VOSKEL_DECODER* decoder) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (decoder->recordsOnTheWay()) ZOL_TRY(voskel_prepareDecoder(decoder, nullptr));
  // A request whose recording failed has said so, and left the decoder to begin again.
  return preparedOutcome(decoder);
}

ZOLERROR preparedOutcome(const VOSKEL_DECODER* decoder) {
  if (decoder == nullptr || !voskel_isDecoderPrepared(decoder)) return ZOLERR_OK;
  return decoder->endsEarly || decoder->index.recordedMcus < decoder->mcuCount() ? ZOLERR_ENDED_EARLY : ZOLERR_OK;
}

}  // namespace fotoquel
