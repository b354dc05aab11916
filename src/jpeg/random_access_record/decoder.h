// The random-access decoder's record, which holds its index and its cache of decoded blocks.
#pragma once

#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/pixel/mcu.h"
#include "jpeg/base_decoder.h"
#include "jpeg/mcu_layout.h"
#include "jpeg/random_access_record/decoding_index.h"
#include "jpeg/random_access_record/mcu_cache.h"

namespace fotoquel {

// What a preparation keeps between its steps, for a baseline and for a progressive picture.
struct VOSKEL_PREPARECONTEXT;
class Transcoder;
void voskel_destroyPrepareContext(VOSKEL_PREPARECONTEXT* context);
void voskel_destroyTranscodeState(Transcoder* transcoder);

}  // namespace fotoquel

struct VOSKEL_DECODER : ZOLJPEG_BASEDECODER {
  enum class State {
    kCreated,
    kSetUp,  ///< The tables are built and the index is allocated.
    kPreparing,
    kFailed,  ///< A step has failed, and the caller has not aborted yet.
    kAborted,
    kPrepared
  };

  bool hasStartedPreparing() const { return state != State::kCreated && state != State::kSetUp; }

  /// Whether the index is recorded as the requests of a render reach MCUs that it lacks.
  bool recordsOnTheWay() const { return indexesOnTheWay && state == State::kPreparing; }

  /// Whether requests can be answered: from the whole index, or from what they record of it.
  bool answersRequests() const { return state == State::kPrepared || recordsOnTheWay(); }

  /// Whether 4:2:0 chroma is decoded at twice the luma's size at the scales 2, 4 and 8.
  bool wantsFullChroma() const { return convertFullChroma != nullptr && subsamplingMode == VOSKEL_SUBSAMPLING_BEST; }

  fotoquel::OwnedHeader ownHeader;
  QXSTREAM* stream = nullptr;
  uint32_t creationPosition = 0;
  bool prefetch = false;
  uint32_t decodeMode = VOSKEL_DECODEMODE_BEST;
  uint32_t subsamplingMode = VOSKEL_SUBSAMPLING_FAST;
  UTIL_BUFFER compressedIndex{};
  uint32_t checkValue = 0;

  State state = State::kCreated;
  bool indexesOnTheWay = false;
  bool endsEarly = false;  ///< Once prepared: its data ends before the picture does.
  fotoquel::Owned<fotoquel::VOSKEL_PREPARECONTEXT, fotoquel::voskel_destroyPrepareContext> preparation;
  fotoquel::Owned<fotoquel::Transcoder, fotoquel::voskel_destroyTranscodeState> transcoder;
  fotoquel::McuLayout layout;
  fotoquel::DecodingIndex index;

  fotoquel::SegmentLoader segments;
  INPUTSTREAM reader{.unstuff = 1};
  fotoquel::Owned<VOSKEL_CACHE> cache;
  UTIL_COLORMODE targetMode = UTIL_COLORMODE_AYUV4444;
  PIXCONV_MCU_DECODER* convert = nullptr;  ///< NULL for a planar target.
  PIXCONV_MCU_DECODER* convertFullChroma = nullptr;
};

namespace fotoquel {

/// Points the reader at the segment of a recorded MCU, and gives the MCU's bit offset in it.
inline ZOLERROR locateMcu(VOSKEL_DECODER& decoder, uint32_t mcu, uint32_t& offset) {
  if (const ZOLERROR selected = decoder.segments.select(decoder.index, decoder.stream, mcu); ZOL_FAILED(selected)) {
    inputStreamSetBuffer(&decoder.reader, nullptr, 0);
    return selected;
  }
  const VOSKEL_SEGMENT& segment = decoder.segments.current(decoder.index);
  if (decoder.reader.data != decoder.segments.bytes() || decoder.reader.size != segment.length) {
    inputStreamSetBuffer(&decoder.reader, decoder.segments.bytes(), segment.length);
  }
  offset = decoder.index.mcuOffsets[mcu] + segment.baseBit;
  return ZOLERR_OK;
}

}  // namespace fotoquel
