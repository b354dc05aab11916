/** @file
 *  JPEG behind the codec objects. */
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/codec/encoder.h"
#include "fotoquel/codec/image_property.h"

FOTOQUEL_BEGIN_DECLS

/** Names a decoder's ZOLJPEG_HEADER. */
FOTOQUEL_API extern const QXINTERFACEID VOSKEL_HEADER_IID;

/** Names a VOSKEL_DECODER, for decoders of the caller's own; the library's offer none. */
FOTOQUEL_API extern const QXINTERFACEID VOSKEL_DECODER_IID;

/** Names an encoder's VOSKEL_ENCODER, which takes quality, sampling and metadata and ends with the encoding. */
FOTOQUEL_API extern const QXINTERFACEID VOSKEL_ENCODER_IID;

FOTOQUEL_API ZOLERROR qxvoskel_createDecoderFactory(QXDECODERFACTORY** factory);

/** Its decoders report every picture as stereo. */
FOTOQUEL_API ZOLERROR qxvoskel_createJpsDecoderFactory(QXDECODERFACTORY** factory);

/** The bytes of a JPEG decoder's context. */
FOTOQUEL_API size_t qxvoskel_sizeOf(void);

typedef void (*QXVOSKELSEQDEC_RELEASE)(void* argument);

/** A sequential decoder of the picture that `header` was parsed from. Scan processor, stream and header stay the
 *  caller's. `release`, which may be NULL, runs when the decoder is destroyed; not when this call fails. */
FOTOQUEL_API ZOLERROR qxvoskelseqdec_create(QXSEQDEC** seqDec, ZOLSCANPROC* scanProc, QXSTREAM* stream,
                                            ZOLJPEG_HEADER* header, QXVOSKELSEQDEC_RELEASE release, void* argument);

/** An encoder that writes to `stream`, at quality 90 and 4:2:0 until told otherwise. It takes AYUV4444 tiles or, when
 *  the negotiation asks for them, ARGB8888 or the planar mode of its sampling. */
FOTOQUEL_API ZOLERROR qxvoskel_createEncoder(QXSTREAM* stream, QXENCODER** encoder);

FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE voskelFactoryInterface;
FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE jpsFactoryInterface;
FOTOQUEL_API extern const QXDECODER_INTERFACE voskelDecoderInterface;
FOTOQUEL_API extern const QXREGIONDEC_INTERFACE baselineRegionDecoderInterface;
FOTOQUEL_API extern const QXREGIONDEC_INTERFACE progressiveRegionDecoderInterface;
FOTOQUEL_API extern const QXSEQDEC_INTERFACE sequentialDecoderInterface;
FOTOQUEL_API extern const QXIMAGEPROPERTY_INTERFACE voskelImagePropertyInterface;

FOTOQUEL_END_DECLS
