// Moving the decoder's bit reader by the index, for callers that decode blocks themselves.
#include "jpeg/entropy/block_decoder.h"
#include "jpeg/random_access_record/decoder.h"

using namespace fotoquel;

// Gives null until the decoder is prepared, and for an index past the header's component count.
ZOLJPEG_COMPONENT* voskel_getDecoderComponent(VOSKEL_DECODER* decoder, uint32_t component) {
  const bool exists = voskel_isDecoderPrepared(decoder) && component < decoder->header->componentCount;
  return exists ? &decoder->components[component] : nullptr;
}

ZOLERROR voskel_seekToMcu(VOSKEL_DECODER* decoder, uint32_t mcu) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!voskel_isDecoderPrepared(decoder)) return ZOLERR_WRONG_STATE;
  if (mcu >= decoder->mcuCount()) return ZOLERR_CORRUPT_DATA;
  uint32_t offset = 0;
  ZOL_TRY(locateMcu(*decoder, mcu, offset));
  inputStreamSeek(&decoder->reader, offset);
  return ZOLERR_OK;
}

// With position 120 and a known length of 45, the reader is sent to bit 165 and nothing is
// decoded. Only kUnknownLength makes it read the block's codes to find the end.
int32_t voskel_seekToNextDataUnit(const ZOLJPEG_COMPONENT* component, int32_t position, int32_t length) {
  inputStreamSeek(component->reader, static_cast<uint32_t>(position) + static_cast<uint32_t>(length));
  if (length == DecodingIndex::kUnknownLength) voskel_skipDataUnit(component->reader, component);
  return static_cast<int32_t>(offsetInData(*component->reader));
}

// The DC difference is read and dropped, so a caller that adds up DC levels must get the next one
// by other means. The result counts the bits of the DC and AC codes together.
int32_t voskel_skipDataUnit(INPUTSTREAM* reader, const ZOLJPEG_COMPONENT* component) {
  const uint32_t start = offsetInData(*reader);
  huffman_decodeDC(component->dcDecoder, reader);
  huffman_SkipACs(component->acDecoder, reader, ZOLJPEG_BLOCK_SIZE - kFirstAc);
  return static_cast<int32_t>(offsetInData(*reader) - start);
}

void voskel_skipDcCoeff(const ZOLJPEG_COMPONENT* component) {
  huffman_decodeDC(component->dcDecoder, component->reader);
}
