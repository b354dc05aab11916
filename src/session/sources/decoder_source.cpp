// The session source over a decoder of the codec framework.
#include "codec/framework/handles.h"
#include "fotoquel/codec/image_property.h"
#include "fotoquel/graph/sources.h"
#include "fotoquel/jpeg/properties.h"
#include "session/sources/source.h"

using namespace fotoquel;

namespace {

// The decoder is borrowed: nothing here destroys it, so it has to outlive the source. The region
// decoder is the source's own, made in create and used both by the filter and by whoever asks for
// it through the getRegionDec slot.
struct DecoderSource : FilterSource {
  QXDECODER* decoder = nullptr;
  OwnedRegionDecoder regions;
  // Stays false when the decoder offers no image properties, and then background blending can't be
  // switched on.
  bool hasAlpha = false;
};

ZOLERROR qxsessionsourcedecoder_getSeqDec(QXSESSIONSOURCE* source, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec) {
  return qxdecoder_getSeqDecWithScanProc(contextOf<DecoderSource>(source).decoder, scanProc, seqDec);
}

// Lends out the same region decoder that the filter was given; the source goes on owning it, so
// the caller must not destroy it.
ZOLERROR qxsessionsourcedecoder_getRegionDec(QXSESSIONSOURCE* source, QXREGIONDEC** regionDec) {
  *regionDec = contextOf<DecoderSource>(source).regions.get();
  return ZOLERR_OK;
}

// SetParams takes the whole parameter record, so the region decoder is passed again although only
// the flag changes. Blending needs both the request and an alpha channel: blend 1 on a picture
// without alpha still yields false.
ZOLERROR qxsessionsourcedecoder_setBackgroundBlendingMode(QXSESSIONSOURCE* source, int blend) {
  const DecoderSource& self = contextOf<DecoderSource>(source);
  const IPLSRCQXREGIONDEC_PARAMS params{self.regions.get(), blend != 0 && self.hasAlpha};
  return self.setParams(&params);
}

ZOLERROR qxsessionsourcedecoder_interfaceContext(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer) {
  return qxdecoder_interfaceContext(contextOf<DecoderSource>(source).decoder, id, answer);
}

constexpr QXSESSIONSOURCE_INTERFACE SessionSourceDecoderInterface = {
    .getSeqDec = qxsessionsourcedecoder_getSeqDec,
    .getRegionDec = qxsessionsourcedecoder_getRegionDec,
    .setBackgroundBlendingMode = qxsessionsourcedecoder_setBackgroundBlendingMode,
    .interfaceContext = qxsessionsourcedecoder_interfaceContext,
};

}  // namespace

ZOLERROR qxsessionsourcedecoder_create(QXDECODER* decoder, QXSESSIONSOURCE** source) {
  return createSource<DecoderSource>(SessionSourceDecoderInterface, source, [&](DecoderSource& self) -> ZOLERROR {
    if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
    self.decoder = decoder;
    // The header comes first because the size, the region decoder and the properties are asked of
    // the decoder afterwards. Any failure from here on makes createSource destroy the half-filled
    // context and leave the caller's pointer null.
    ZOL_TRY(qxdecoder_parseHeader(decoder, nullptr, nullptr));
    UTIL_SIZE size;
    ZOL_TRY(qxdecoder_getImageSize(decoder, &size));
    if (!util_isValidImageDims(size.width, size.height)) return ZOLERR_BAD_SIZE;
    ZOL_TRY(qxdecoder_getRegionDec(decoder, self.regions.receive()));

    void* property = nullptr;
    // A decoder without this interface is no error, but one that offers it and then fails to
    // answer stops the creation.
    if (!ZOL_FAILED(qxdecoder_interfaceContext(decoder, QXIMAGEPROPERTY_IID, &property))) {
      QXIMAGEPROPERTY_STANDARD standard;
      ZOL_TRY(qximageproperty_getStandardProperties(static_cast<QXIMAGEPROPERTY*>(property), &standard));
      self.hasAlpha = standard.hasAlpha != 0;
    }
    // A picture with alpha starts out blended with the background, until setBackgroundBlendingMode
    // says otherwise.
    const IPLSRCQXREGIONDEC_PARAMS params{self.regions.get(), self.hasAlpha};
    return self.construct(IPLSrcQXRegionDec_Construct, &params);
  });
}
