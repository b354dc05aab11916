// The session source over the random-access JPEG decoder.
#include <optional>

#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/graph/sources.h"
#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/jpeg/properties.h"
#include "jpeg/random_access/indexing_on_the_way.h"
#include "session/sources/source.h"

using namespace fotoquel;

// The state follows only the preparation that goes through this object: startPreparing moves
// kCreated to kPreparing, a failing step leads to kFailed, and renewDecoder goes back to kCreated.
// There is no state for success, so code that needs to know asks qxsessionsourcevoskel_isPrepared
// as well.
struct QXSESSIONSOURCEVOSKEL : FilterSource {
  /// A decoder whose preparation failed cannot begin again, so the next one starts with a new decoder.
  enum class State { kCreated, kPreparing, kFailed };

  // Ends what qxsessionsourcevoskel_setInternalDrelObject handed over. The main stream and
  // params.tagStream aren't among it: they stay the caller's. The main decoder goes afterwards, as
  // a member.
  ~QXSESSIONSOURCEVOSKEL() {
    voskel_destroyDecoder(drel.thumbnailDecoder);
    qxstream_destroy(drel.stream);
    util_destroyBuffer(drel.buffer);
    util_destroyBuffer(drel.compressedIndex);
  }

  // The result is the decoder's own record, so a pointer to it must not be kept across
  // renewDecoder, which replaces the decoder.
  ZOLJPEG_HEADER* header() const {
    ZOLJPEG_HEADER* parsed = nullptr;
    voskel_getDecoderHeader(decoder.get(), &parsed);
    return parsed;
  }

  QXSTREAM* stream = nullptr;
  // Where the picture begins in the stream, which need not be 0: if the stream stood at 100 on
  // creation, a renewed decoder and each sequential decoder start at 100 too.
  uint32_t startPosition = 0;
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
  State state = State::kCreated;  // Whether it is prepared, the decoder knows best: the filter may have seen to that.
  int prefetchFlag = 1;           // Settings that a new decoder takes over.
  // Empty until a mode is set, so that renewDecoder leaves a new decoder at its own default.
  std::optional<uint32_t> decodeMode;
  // The last parameters given to the filter, kept whole because each setter changes one field and
  // then sends the complete record again.
  IPLSRCVOSKELDEC_PARAMS params{};
  QXSESSIONSOURCEVOSKEL_DREL drel{};
  QXIMAGEPROPERTY property{};
  QXDECODERSETTINGS_PREFETCH prefetch{};

  // A sequential decoder borrows the stream, and gives it back where it stood.
  bool streamIsLent = false;
  // The position to go back to when the sequential decoder is done, so that the main decoder finds
  // the stream where it left it.
  uint32_t lentAt = 0;
};

namespace {

using JpegSource = QXSESSIONSOURCEVOSKEL;
using State = JpegSource::State;

constexpr uint16_t kDefaultCacheKilobytes = 2000;

JpegSource* jpegIn(void* context) { return static_cast<JpegSource*>(context); }

// Both answers read the header at the time of the call and not a copy, so they stay right after
// the decoder has been renewed.
constexpr QXIMAGEPROPERTY_INTERFACE sessionSourceVoskelPropertyInterface = {
    .getStandardProperties =
        [](void* context, QXIMAGEPROPERTY_STANDARD* standard) {
          return zoljpeg_getStandardProperties(jpegIn(context)->header(), standard);
        },
    .getJpegProperties =
        [](void* context, QXIMAGEPROPERTY_JPEG* jpeg) {
          return zoljpeg_getJpegProperties(jpegIn(context)->header(), jpeg);
        },
};

// Runs when the sequential decoder is finished, and also directly from getSeqDec when its creation
// fails. Without it streamIsLent would stay set and every later request would get
// ZOLERR_WRONG_STATE.
void _voskelSeqDecFinishedCB(void* context) {
  JpegSource& self = *jpegIn(context);
  qxstream_abort(self.stream);
  qxstream_seek(self.stream, self.lentAt);
  self.streamIsLent = false;
}

ZOLERROR qxsessionsourcevoskel_getSeqDec(QXSESSIONSOURCE* source, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec) {
  JpegSource& self = contextOf<JpegSource>(source);
  if (scanProc == nullptr) return ZOLERR_BAD_ARGUMENT;
  // During a preparation the main decoder is in the middle of the stream, and moving it would
  // spoil the next step. kPreparing outlasts a preparation that succeeded, hence the second
  // question.
  const bool streamIsFree = self.state != State::kPreparing || qxsessionsourcevoskel_isPrepared(&self);
  if (!streamIsFree || self.streamIsLent) return ZOLERR_WRONG_STATE;

  // The position has to be noted before the seek, or the way back would lead to the start of the
  // picture.
  ZOL_TRY(qxstream_tell(self.stream, &self.lentAt));
  qxstream_seek(self.stream, self.startPosition);
  self.streamIsLent = true;
  const ZOLERROR result =
      qxvoskelseqdec_create(seqDec, scanProc, self.stream, self.header(), _voskelSeqDecFinishedCB, &self);
  if (ZOL_FAILED(result)) _voskelSeqDecFinishedCB(&self);
  return result;
}

// The new decoder reads the header again, from where the first one began.
ZOLERROR renewDecoder(JpegSource& self) {
  qxstream_seek(self.stream, self.startPosition);
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> fresh;
  // The prefetch setting is an argument of the creation; the decode mode and the compressed index
  // have to be set on the new decoder one by one.
  ZOL_TRY(voskel_createDecoder(self.stream, nullptr, self.prefetchFlag, fresh.receive()));
  if (self.decodeMode) voskel_setDecodeMode(fresh.get(), *self.decodeMode);
  if (self.drel.compressedIndex != nullptr) {
    voskel_setCompressedIndex(fresh.get(), self.drel.compressedIndex, self.drel.compressedIndexCheck);
  }
  IPLSRCVOSKELDEC_PARAMS params = self.params;
  params.decoder = fresh.get();
  // The filter must be told of the new decoder before the old one is released by the move below,
  // or it would be left with a pointer to a destroyed decoder.
  ZOL_TRY(self.setParams(&params));
  self.params = params;
  self.decoder = std::move(fresh);
  self.state = State::kCreated;
  return ZOLERR_OK;
}

ZOLERROR qxsessionsourcevoskel_interfaceContext(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer) {
  JpegSource& self = contextOf<JpegSource>(source);
  // The header is looked up on every call, whichever interface is wanted, since renewal can change
  // its address.
  const std::pair<QXINTERFACEID, void*> offers[] = {{QXSESSIONSOURCEVOSKEL_IID, &self},
                                                    {QXIMAGEPROPERTY_IID, &self.property},
                                                    {QXDECODERSETTINGS_PREFETCH_IID, &self.prefetch},
                                                    {VOSKEL_HEADER_IID, self.header()}};
  for (const auto& [name, object] : offers) {
    if (qxinterfaceid_equals(id, name)) *answer = object;
  }
  // Relies on qxsessionsource_interfaceContext having set the answer to null: an unknown id leaves
  // it so and becomes ZOLERR_BAD_ARGUMENT.
  return *answer != nullptr ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}

constexpr QXSESSIONSOURCE_INTERFACE SessionSourceVoskelInterface = {
    .getSeqDec = qxsessionsourcevoskel_getSeqDec,
    .interfaceContext = qxsessionsourcevoskel_interfaceContext,
};

}  // namespace

const QXINTERFACEID QXSESSIONSOURCEVOSKEL_IID = "QXSESSIONSOURCEVOSKEL_IID";

// Reads the header at once, so a stream that holds no usable JPEG fails here and not at the first
// render. The stream is borrowed and must outlive the source.
ZOLERROR qxsessionsourcevoskel_create(QXSTREAM* stream, QXSESSIONSOURCE** source) {
  return createSource<JpegSource>(SessionSourceVoskelInterface, source, [&](JpegSource& self) -> ZOLERROR {
    if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
    self.stream = stream;
    ZOL_TRY(qxstream_tell(stream, &self.startPosition));
    ZOL_TRY(voskel_createDecoder(stream, nullptr, 1, self.decoder.receive()));
    if (!util_isValidImageDims(self.header()->width, self.header()->height)) return ZOLERR_BAD_SIZE;
    // Both interfaces keep the address of self. That holds because the context is built inside the
    // source's own block and never moves.
    self.property = {sessionSourceVoskelPropertyInterface, &self};
    self.prefetch = {[](void* context, int flag) { return qxsessionsourcevoskel_setPrefetch(jpegIn(context), flag); },
                     &self};
    self.params = {.decoder = self.decoder.get(), .cacheKilobytes = kDefaultCacheKilobytes};
    return self.construct(IPLSrcVoskelDec_Construct, &self.params);
  });
}

// From the copy on, the objects in drel belong to the source, even if the closing setParams fails;
// after ZOLERR_BAD_ARGUMENT for a null pointer they are still the caller's. The index goes both
// into the filter's parameters and to the decoder itself, and the final call sends the changed
// parameters to the filter.
ZOLERROR qxsessionsourcevoskel_setInternalDrelObject(QXSESSIONSOURCEVOSKEL* jpeg,
                                                     const QXSESSIONSOURCEVOSKEL_DREL* drel) {
  if (jpeg == nullptr || drel == nullptr) return ZOLERR_BAD_ARGUMENT;
  jpeg->drel = *drel;
  const bool hasIndex = drel->compressedIndex != nullptr;
  jpeg->params.compressedIndex = drel->compressedIndex;
  jpeg->params.compressedIndexCheck = hasIndex ? drel->compressedIndexCheck : 0;
  if (hasIndex) voskel_setCompressedIndex(jpeg->decoder.get(), drel->compressedIndex, drel->compressedIndexCheck);
  return qxsessionsourcevoskel_setUseThumbnail(jpeg, drel->useThumbnail);
}

QXSESSIONSOURCEVOSKEL_DREL* qxsessionsourcevoskel_getInternalDrelHandle(QXSESSIONSOURCEVOSKEL* jpeg) {
  return jpeg != nullptr ? &jpeg->drel : nullptr;
}

ZOLERROR qxsessionsourcevoskel_getMainDecoder(const QXSESSIONSOURCEVOSKEL* jpeg, VOSKEL_DECODER** decoder) {
  if (jpeg == nullptr || decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *decoder = jpeg->decoder.get();
  return ZOLERR_OK;
}

// The tag stream is used in two more places than the filter: iteratePrepare passes it to each
// step, and indexesOnTheWay takes it into account.
ZOLERROR qxsessionsourcevoskel_setKorvexIndex(QXSESSIONSOURCEVOSKEL* jpeg, QXSTREAM* tags) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  jpeg->params.tagStream = tags;
  return jpeg->setParams(&jpeg->params);
}

// The wish is recorded even when there is no thumbnail decoder; the filter then gets a null
// thumbnail, just as when use is 0.
ZOLERROR qxsessionsourcevoskel_setUseThumbnail(QXSESSIONSOURCEVOSKEL* jpeg, int use) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  jpeg->drel.useThumbnail = use;
  jpeg->params.thumbnail = use != 0 ? jpeg->drel.thumbnailDecoder : nullptr;
  return jpeg->setParams(&jpeg->params);
}

ZOLERROR qxsessionsourcevoskel_setCacheSize(QXSESSIONSOURCEVOSKEL* jpeg, uint16_t kilobytes) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  jpeg->params.cacheKilobytes = kilobytes;
  return jpeg->setParams(&jpeg->params);
}

// Goes straight to the decoder, as the filter's parameters have no such field, and is remembered
// for the decoder that renewDecoder may make.
ZOLERROR qxsessionsourcevoskel_setPrefetch(QXSESSIONSOURCEVOSKEL* jpeg, int prefetch) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  jpeg->prefetchFlag = prefetch;
  voskel_setPrefetchFlag(jpeg->decoder.get(), prefetch);
  return ZOLERR_OK;
}

bool fotoquel::indexesOnTheWay(const QXSESSIONSOURCEVOSKEL& jpeg) {
  return canIndexOnTheWay(jpeg.decoder.get(), jpeg.params.tagStream);
}

ZOLERROR fotoquel::renewFailedDecoder(QXSESSIONSOURCEVOSKEL& jpeg) {
  // The state alone isn't enough: a filter that prepared the decoder by itself can have failed
  // without the state hearing of it, so the decoder is asked too.
  return jpeg.state == State::kFailed || cannotPrepare(jpeg.decoder.get()) ? renewDecoder(jpeg) : ZOLERR_OK;
}

// The argument is a VOSKEL_DECODER pointer, so this calls the overload for decoders and not
// itself.
ZOLERROR fotoquel::preparedOutcome(const QXSESSIONSOURCEVOSKEL& jpeg) { return preparedOutcome(jpeg.decoder.get()); }

void fotoquel::setJpegDecodeMode(QXSESSIONSOURCEVOSKEL& jpeg, uint32_t mode) {
  // A mode never set counts as the best one. Asking for the best mode first thus keeps the cached
  // blocks, while a change from best to fast drops them.
  if (jpeg.decodeMode.value_or(VOSKEL_DECODEMODE_BEST) != mode) forgetDecodedBlocks(jpeg.decoder.get());
  jpeg.decodeMode = mode;
  voskel_setDecodeMode(jpeg.decoder.get(), mode);
}

// A cache of another shape is a new, empty one, to which the next render gives the shape that it needs. Without the
// memory for it the decoder is left with none, and the next render makes one.
void fotoquel::forgetDecodedBlocks(VOSKEL_DECODER* decoder) {
  constexpr uint32_t kNoRenderScale = 0;
  voskel_setCacheSize(decoder, 1, kNoRenderScale);
}

// May be called again at any time: it does nothing while a preparation is running or once it is
// complete. After a failure it starts over with a new decoder.
ZOLERROR qxsessionsourcevoskel_startPreparing(QXSESSIONSOURCEVOSKEL* jpeg) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(renewFailedDecoder(*jpeg));
  if (jpeg->state == State::kPreparing || qxsessionsourcevoskel_isPrepared(jpeg)) return ZOLERR_OK;
  const ZOLERROR result = voskel_startPrepareDecoder(jpeg->decoder.get());
  jpeg->state = ZOL_FAILED(result) ? State::kFailed : State::kPreparing;
  return result;
}

// One step of the preparation, to be repeated until it returns ZOLERR_FINISHED. It needs
// startPreparing first, unless the decoder is already prepared, which is tested before the state
// because the filter can have done the work.
ZOLERROR qxsessionsourcevoskel_iteratePrepare(QXSESSIONSOURCEVOSKEL* jpeg) {
  if (jpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (qxsessionsourcevoskel_isPrepared(jpeg)) return ZOLERR_FINISHED;
  if (jpeg->state != State::kPreparing) return ZOLERR_WRONG_STATE;
  const ZOLERROR result = voskel_iterPrepareDecoder(jpeg->decoder.get(), jpeg->params.tagStream);
  // Data that ends early is not a failure of the decoder: the result is passed on, but the
  // preparation is neither aborted nor marked as failed. After any other error only a new decoder
  // can help.
  if (ZOL_FAILED(result) && result != ZOLERR_ENDED_EARLY) {
    voskel_abortPrepareDecoder(jpeg->decoder.get());
    jpeg->state = State::kFailed;
  }
  return result;
}

int qxsessionsourcevoskel_isPrepared(const QXSESSIONSOURCEVOSKEL* jpeg) {
  return jpeg != nullptr && voskel_isDecoderPrepared(jpeg->decoder.get());
}
