// The random-access JPEG decoder as a QXREGIONDEC.
#include "codec/framework/object.h"
#include "codec/framework/raster.h"
#include "codec/jpeg/decoder_adapter.h"
#include "fotoquel/jpeg/decoding_index.h"

using namespace fotoquel;

namespace {

enum class State { kFailed, kPreparing, kReady };

// `parent` is a reference, through which the stream, header, prefetch flag and state are read
// later on, so the JPEG decoder must outlive this object. kPreparing is also the state before the
// first `prepare`, when `decoder` is still empty.
struct RegionAdapter {
  const JpegDecoderAdapter& parent;
  State state = State::kPreparing;
  ZOLERROR decodeResult = ZOLERR_OK;
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder{};
};

RegionAdapter& of(QXREGIONDEC* regionDec) { return *static_cast<RegionAdapter*>(qxregiondec_context(regionDec)); }

/// A baseline picture is prepared by indexing it.
struct Baseline {
  static ZOLERROR start(VOSKEL_DECODER* decoder) { return voskel_startPrepareDecoder(decoder); }
  static ZOLERROR step(VOSKEL_DECODER* decoder) { return voskel_iterPrepareDecoder(decoder, nullptr); }
};

/// A progressive one is transcoded.
struct Progressive {
  static ZOLERROR start(VOSKEL_DECODER*) { return ZOLERR_OK; }
  static ZOLERROR step(VOSKEL_DECODER* decoder) { return voskel_progressiveIterateTranscode(decoder); }
};

// One step of either kind. A result that is neither an end nor a failure goes to the caller and
// leaves the state at kPreparing, so that the next step carries on.
template <class Kind>
ZOLERROR prepareStep(RegionAdapter& adapter) {
  if (adapter.state != State::kPreparing) return adapter.state == State::kReady ? ZOLERR_FINISHED : ZOLERR_FAILED;
  const ZOLERROR result = Kind::step(adapter.decoder.get());
  // Data that ends early still leaves a decoder that can be used: the iterator reports an ordinary
  // finish, and the caller learns of the early end only from getDecodeResult.
  if (result == ZOLERR_ENDED_EARLY) adapter.decodeResult = result;
  if (result == ZOLERR_ENDED_EARLY || result == ZOLERR_FINISHED) {
    adapter.state = State::kReady;
    return ZOLERR_FINISHED;
  }
  if (ZOL_FAILED(result)) adapter.state = State::kFailed;
  return result;
}

template <class Kind>
ZOLERROR startPreparing(RegionAdapter& adapter) {
  const JpegDecoderAdapter& parent = adapter.parent;
  // Set first, so that an early return leaves kFailed and the next `prepare` tries again. The new
  // decoder stays local until it has started; only then does the move replace the old one.
  adapter.state = State::kFailed;
  decltype(adapter.decoder) decoder;
  // The prefetch flag is read here and not when the region decoder is created, so enablePrefetch
  // has an effect until preparation starts.
  ZOL_TRY(voskel_createDecoder(parent.stream, parent.header.get(), parent.prefetch, decoder.receive()));
  const bool prepared = voskel_isDecoderPrepared(decoder.get());
  // If the new decoder is prepared already, there is nothing to start: the state is kReady at
  // once, and the first step of the iterator says ZOLERR_FINISHED.
  if (!prepared) ZOL_TRY(Kind::start(decoder.get()));
  adapter.decoder = std::move(decoder);
  adapter.state = prepared ? State::kReady : State::kPreparing;
  return ZOLERR_OK;
}

// The decoder's own estimate while it is being prepared; otherwise the one step that says it is ready, or failed.
ZOLERROR estimatePreparation(void* context, uint32_t* steps) {
  const RegionAdapter& adapter = *static_cast<const RegionAdapter*>(context);
  *steps = adapter.state == State::kPreparing ? voskel_getPrepareDecoderIterCount(adapter.decoder.get()) : 1;
  return ZOLERR_OK;
}

template <class Kind>
ZOLERROR prepare(QXREGIONDEC* regionDec, ZOLITERATOR** iterator, void*) {
  RegionAdapter& adapter = of(regionDec);
  // The parent can fail after this object was created, as when getSeqDec fails. decodeRegion does
  // not ask the parent, so a region decoder that is ready keeps working.
  if (adapter.parent.state == JpegDecoderAdapter::State::kFailed) return ZOLERR_FAILED;
  // A decoder whose preparation failed cannot begin again: a new one does, so that a failed allocation is not for
  // good.
  if (!adapter.decoder || adapter.state == State::kFailed) ZOL_TRY(startPreparing<Kind>(adapter));
  const auto step = [](void* context, uint32_t*) { return prepareStep<Kind>(*static_cast<RegionAdapter*>(context)); };
  // The iterator holds the adapter's address, so it must not be stepped once the region decoder is
  // gone. Calling `prepare` again midway gives another iterator over the same decoder, which
  // continues from where that stands.
  return zoliterator_create(iterator, step, estimatePreparation, nullptr, nullptr, nullptr, &adapter);
}

void destroyAdapter(QXREGIONDEC* regionDec) { of(regionDec).~RegionAdapter(); }

ZOLERROR decodeRegion(QXREGIONDEC* regionDec, const UTIL_RECT* rect, uint32_t scale, QXBITMAP* target) {
  const RegionAdapter& adapter = of(regionDec);
  if (adapter.state != State::kReady) return ZOLERR_WRONG_STATE;
  return voskel_getRegionScaledClipped(adapter.decoder.get(), rect, scale, target);
}

ZOLERROR getDecodeResult(QXREGIONDEC* regionDec, ZOLERROR* result) {
  *result = of(regionDec).decodeResult;
  return ZOLERR_OK;
}

int isColorModeSupported(QXREGIONDEC*, UTIL_COLORMODE mode) {
  return isWorkingFormat(mode) || mode == UTIL_COLORMODE_BGRA8888 || mode == UTIL_COLORMODE_RGBA8888;
}

}  // namespace

const QXREGIONDEC_INTERFACE baselineRegionDecoderInterface = {destroyAdapter, prepare<Baseline>, decodeRegion,
                                                              getDecodeResult, isColorModeSupported};
const QXREGIONDEC_INTERFACE progressiveRegionDecoderInterface = {destroyAdapter, prepare<Progressive>, decodeRegion,
                                                                 getDecodeResult, isColorModeSupported};

// Needs a parsed header, which getRegionDec makes sure of. The two tables differ only in their
// `prepare`, and the VOSKEL_DECODER itself is not made until that is called.
ZOLERROR fotoquel::createJpegRegionDecoder(const JpegDecoderAdapter& parent, QXREGIONDEC** regionDec) {
  const ZOLJPEG_HEADER& header = *parent.header;
  const auto& table =
      zoljpeg_isProgressive(&header) ? progressiveRegionDecoderInterface : baselineRegionDecoderInterface;
  ZOL_TRY(qxregiondec_create(&table, header.width, header.height, sizeof(RegionAdapter), regionDec));
  new (qxregiondec_context(*regionDec)) RegionAdapter{parent};
  return ZOLERR_OK;
}
