/*
 * Records the next step of MCUs into the index, learning block lengths from tags, from a
 * compressed index or by decoding. A step locks the stream from the start of the open segment,
 * lets the chosen source lead the recorder forward, and closes the last segment once the scan is
 * complete or its data has run out. The position, the DC levels and the compressed source live in
 * the context, so the next step resumes from them.
 */
#include "jpeg/index/recorder.h"

namespace fotoquel {

ZOLERROR Recorder::lockWindow() {
  moveStreamTo(decoder_.stream, context_.segmentStart);
  const ZOLERROR locked = window_.acquire(kWindowBytes);
  // The end of the stream is no failure here: the window is then shorter, and the reader is
  // limited to the bytes that it holds.
  if (locked != ZOLERR_END_OF_STREAM) ZOL_TRY(locked);
  inputStreamSetBuffer(&reader_, window_.data(), window_.size());
  inputStreamSeek(&reader_, context_.offset);
  return ZOLERR_OK;
}

ZOLERROR Recorder::closeSegment() {
  const uint32_t length = std::min(divideUp(context_.offset, kByteBits), window_.size());
  ZOL_TRY(index_.closeSegment(context_.segmentStart, window_.bytes().first(length), decoder_.prefetch));
  // The length rounds up and this rounds down: at offset 8013 the segment gets 1002 bytes, 1001
  // are consumed, and the next segment starts at bit 5 of the shared byte.
  window_.consume(context_.offset / kByteBits);
  context_.segmentStart += context_.offset / kByteBits;
  context_.offset %= kByteBits;
  return ZOLERR_OK;
}

namespace {

ZOLERROR voskel_indexMcusByDecoding(Recorder& recorder, uint32_t endMcu) {
  DecodedLengths source;
  return recorder.recordUpTo(endMcu, source);
}

ZOLERROR indexMcusByTags(Recorder& recorder, const VOSKEL_DECODER& decoder, QXSTREAM* stream, uint32_t endMcu) {
  const uint32_t size = (endMcu - decoder.index.recordedMcus) * decoder.blocksPerMcu * sizeof(uint16_t);
  ReadLock tags(stream);
  ZOL_TRY(tags.acquire(size));
  if (tags.size() < size) return ZOLERR_END_OF_STREAM;
  TagLengths source(tags.data());
  ZOL_TRY(recorder.recordUpTo(endMcu, source));
  // Reached only when the whole step was recorded, so a failed step does not consume its tags
  // here.
  tags.consume();
  return ZOLERR_OK;
}

/// A check value with a half that does not fit a length byte proves nothing.
bool agreesWithCheckValue(const DecodingIndex& index, uint32_t checkValue) {
  const uint32_t first = checkValue >> 16;
  const uint32_t second = checkValue & UINT16_MAX;
  if (index.lengths.size() < kCheckedBlockFromEnd || std::max(first, second) > UINT8_MAX) return true;
  const uint8_t* checked = index.lengths.end() - kCheckedBlockFromEnd;
  return checked[0] == first && checked[1] == second;
}

/// The blocks that the check value speaks of are always decoded, from where the compressed index has led to.
ZOLERROR indexMcusByCompressedIndex(Recorder& recorder, const VOSKEL_DECODER& decoder, CompressedLengths& source,
                                    uint32_t endMcu) {
  if (!source.suitsPicture()) return ZOLERR_DOES_NOT_FIT;
  // Capped at the picture's MCUs, so that the subtraction below cannot wrap.
  const uint32_t checkedMcus = std::min(divideUp(kCheckedBlockFromEnd, decoder.blocksPerMcu), decoder.mcuCount());
  // Once the recorder is past this limit the call records nothing, and decoding does the rest.
  ZOL_TRY(recorder.recordUpTo(std::min(endMcu, decoder.mcuCount() - checkedMcus), source));
  ZOL_TRY(voskel_indexMcusByDecoding(recorder, endMcu));
  const bool belongs = endMcu < decoder.mcuCount() || agreesWithCheckValue(decoder.index, decoder.checkValue);
  return belongs ? ZOLERR_OK : ZOLERR_DOES_NOT_FIT;
}

}  // namespace

ZOLERROR voskel_prepareIteration(VOSKEL_DECODER& decoder, VOSKEL_PREPARECONTEXT& context, QXSTREAM* tags) {
  // Lets go of a recorder that a render may have left here, before another one locks the same
  // stream.
  context.window.reset();
  const uint32_t endMcu = std::min(decoder.index.recordedMcus + kMcusPerStep, decoder.mcuCount());
  Recorder recorder(decoder, context);
  ZOL_TRY(recorder.lockWindow());
  ZOLERROR result;
  if (tags != nullptr) {
    result = indexMcusByTags(recorder, decoder, tags, endMcu);
  } else if (context.hasCompressedIndex) {
    result = indexMcusByCompressedIndex(recorder, decoder, context.compressed, endMcu);
  } else {
    result = voskel_indexMcusByDecoding(recorder, endMcu);
  }
  if (result == ZOLERR_OK && endMcu == decoder.mcuCount()) result = ZOLERR_FINISHED;
  if (result == ZOLERR_FINISHED || result == ZOLERR_ENDED_EARLY) ZOL_TRY(recorder.closeSegment());
  return result;
}

}  // namespace fotoquel
