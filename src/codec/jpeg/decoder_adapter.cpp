/*
 * Presents a JPEG stream as a QXDECODER: a factory creates the decoder with a JpegDecoderAdapter
 * as its context, and the functions of the interface table find that again through `of`. Parsing
 * the header comes first, since the size, the region and sequential decoders and the inner
 * interfaces are refused until the state is kParsed. kFailed is final, as no function here leaves
 * it. The plain and the JPS factory differ just in the stereo flag, which fills in for a header
 * that reports no stereo.
 */
#include "codec/jpeg/decoder_adapter.h"

#include "codec/framework/object.h"

using namespace fotoquel;

namespace {

using State = JpegDecoderAdapter::State;

JpegDecoderAdapter& from(void* context) { return *static_cast<JpegDecoderAdapter*>(context); }
JpegDecoderAdapter& of(QXDECODER* decoder) { return from(qxdecoder_context(decoder)); }

ZOLERROR canParse(QXDECODERFACTORY*, QXSTREAM* stream, int* isJpeg) { return zoljpeg_checkIfJpeg(stream, isJpeg); }

ZOLERROR enablePrefetch(void* context, int flag) {
  from(context).prefetch = flag != 0;
  return ZOLERR_OK;
}

template <bool kStereo>
ZOLERROR createDecoder(QXDECODERFACTORY*, QXSTREAM* stream, QXDECODER** decoder) {
  ZOL_TRY(qxdecoder_create(&voskelDecoderInterface, qxvoskel_sizeOf(), decoder));
  void* context = qxdecoder_context(*decoder);
  // Built in the storage that qxvoskel_sizeOf() measured. Both inner interfaces carry the address
  // of this very object, which is how enablePrefetch and the property functions get back to it, so
  // it must stay where it is and not be copied.
  new (context) JpegDecoderAdapter{stream, kStereo, {enablePrefetch, context}, {voskelImagePropertyInterface, context}};
  return ZOLERR_OK;
}

void destroyAdapter(QXDECODER* decoder) { of(decoder).~JpegDecoderAdapter(); }

// Goes to kFailed before the work and to kParsed after it, so that a return from either ZOL_TRY
// leaves the decoder failed. A step after success does no work and reports ZOLERR_FINISHED again.
ZOLERROR parseStep(JpegDecoderAdapter& adapter) {
  if (adapter.state == State::kFailed) return ZOLERR_FAILED;
  if (adapter.state == State::kParsing) {
    adapter.state = State::kFailed;
    ZOL_TRY(zoljpeg_createHeader(adapter.header.receive()));
    ZOL_TRY(zoljpeg_parseHeader(adapter.stream, adapter.header.get(), 0));
    adapter.state = State::kParsed;
  }
  return ZOLERR_FINISHED;
}

ZOLERROR parseHeader(QXDECODER* decoder, ZOLITERATOR** iterator, void*) {
  if (of(decoder).state == State::kFailed) return ZOLERR_FAILED;
  return createStepIterator<parseStep>(of(decoder), iterator);
}

// `afterFailure` lets getImageSize report ZOLERR_FAILED where the makers of decoders report
// ZOLERR_WRONG_STATE. Before parsing is done, both give ZOLERR_HEADER_NOT_PARSED.
ZOLERROR requireHeader(const JpegDecoderAdapter& adapter, ZOLERROR afterFailure) {
  if (adapter.state == State::kFailed) return afterFailure;
  return adapter.state == State::kParsed ? ZOLERR_OK : ZOLERR_HEADER_NOT_PARSED;
}

ZOLERROR getImageSize(QXDECODER* decoder, UTIL_SIZE* size) {
  const JpegDecoderAdapter& adapter = of(decoder);
  ZOL_TRY(requireHeader(adapter, ZOLERR_FAILED));
  *size = {adapter.header->width, adapter.header->height};
  return ZOLERR_OK;
}

ZOLERROR getRegionDec(QXDECODER* decoder, QXREGIONDEC** regionDec) {
  ZOL_TRY(requireHeader(of(decoder), ZOLERR_WRONG_STATE));
  return createJpegRegionDecoder(of(decoder), regionDec);
}

ZOLERROR getSeqDec(QXDECODER* decoder, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec) {
  JpegDecoderAdapter& adapter = of(decoder);
  ZOL_TRY(requireHeader(adapter, ZOLERR_WRONG_STATE));
  const ZOLERROR result =
      qxvoskelseqdec_create(seqDec, scanProc, adapter.stream, adapter.header.get(), nullptr, nullptr);
  // Fails the whole decoder, not just this request: a later call for the size or for another
  // decoder is refused, and region decoders look at this state before they prepare.
  if (ZOL_FAILED(result)) adapter.state = State::kFailed;
  return result;
}

ZOLERROR interfaceContext(QXDECODER* decoder, QXINTERFACEID id, void** answer) {
  JpegDecoderAdapter& adapter = of(decoder);
  if (adapter.state != State::kParsed) return ZOLERR_WRONG_STATE;
  if (qxinterfaceid_equals(id, VOSKEL_HEADER_IID)) {
    *answer = adapter.header.get();
  } else if (qxinterfaceid_equals(id, QXIMAGEPROPERTY_IID)) {
    *answer = &adapter.property;
  } else if (qxinterfaceid_equals(id, QXDECODERSETTINGS_PREFETCH_IID)) {
    *answer = &adapter.prefetchSettings;
  } else {
    return ZOLERR_BAD_ARGUMENT;
  }
  return ZOLERR_OK;
}

ZOLERROR getStandardProperties(void* context, QXIMAGEPROPERTY_STANDARD* standard) {
  return zoljpeg_getStandardProperties(from(context).header.get(), standard);
}

ZOLERROR getJpegProperties(void* context, QXIMAGEPROPERTY_JPEG* jpeg) {
  ZOL_TRY(zoljpeg_getJpegProperties(from(context).header.get(), jpeg));
  // The header's own value wins, and the factory's flag counts only where that is 0: a JPS decoder
  // turns 0 into 1 but leaves any other value alone.
  if (jpeg->stereo == 0) jpeg->stereo = from(context).stereo;
  return ZOLERR_OK;
}

}  // namespace

const QXINTERFACEID VOSKEL_HEADER_IID = "VOSKEL_HEADER_IID";
const QXINTERFACEID VOSKEL_DECODER_IID = "VOSKEL_DECODER_IID";

const QXDECODERFACTORY_INTERFACE voskelFactoryInterface = {canParse, createDecoder<false>, nullptr};
const QXDECODERFACTORY_INTERFACE jpsFactoryInterface = {canParse, createDecoder<true>, nullptr};
const QXDECODER_INTERFACE voskelDecoderInterface = {destroyAdapter, parseHeader,      getSeqDec,
                                                    getRegionDec,   interfaceContext, getImageSize};
const QXIMAGEPROPERTY_INTERFACE voskelImagePropertyInterface = {.getStandardProperties = getStandardProperties,
                                                                .getJpegProperties = getJpegProperties};

size_t qxvoskel_sizeOf() { return sizeof(JpegDecoderAdapter); }

ZOLERROR qxvoskel_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&voskelFactoryInterface, 0, factory);
}

ZOLERROR qxvoskel_createJpsDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&jpsFactoryInterface, 0, factory);
}
