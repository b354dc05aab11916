/** @file
 *  The formats behind the codec objects: their factories, and what each offers through qxdecoder_interfaceContext. */
#pragma once

#include "fotoquel/codec/decoder.h"
#include "fotoquel/codec/image_property.h"
#include "fotoquel/codec/jpeg_adapters.h"

FOTOQUEL_BEGIN_DECLS

FOTOQUEL_API ZOLERROR qxpng_createDecoderFactory(QXDECODERFACTORY** factory);
FOTOQUEL_API ZOLERROR qxgif_createDecoderFactory(QXDECODERFACTORY** factory);
FOTOQUEL_API ZOLERROR qxbmp_createDecoderFactory(QXDECODERFACTORY** factory);
FOTOQUEL_API ZOLERROR qxwbmp_createDecoderFactory(QXDECODERFACTORY** factory);
FOTOQUEL_API ZOLERROR qxtiff_createDecoderFactory(QXDECODERFACTORY** factory);

FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE pngFactoryInterface;
FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE gifFactoryInterface;
FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE bmpFactoryInterface;
FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE wbmpFactoryInterface;
FOTOQUEL_API extern const QXDECODERFACTORY_INTERFACE tiffFactoryInterface;

typedef struct QXDECODER_FORMAT {
  ORBA_IMAGEFORMAT format;
  ZOLERROR (*createFactory)(QXDECODERFACTORY** factory);
} QXDECODER_FORMAT;

enum { QXDECODER_FORMAT_COUNT = 7 };

/** Every format that has a decoder. */
FOTOQUEL_API extern const QXDECODER_FORMAT formatToDecoder[QXDECODER_FORMAT_COUNT];

FOTOQUEL_API extern const QXINTERFACEID PNG_DECODER_IID;    /**< A ZOLPNG_DECODER. */
FOTOQUEL_API extern const QXINTERFACEID BMP_DECODER_IID;    /**< A ZOLBMP_DECODER. */
FOTOQUEL_API extern const QXINTERFACEID WBMP_DECODER_IID;   /**< A ZOLWBMP_DECODER. */
FOTOQUEL_API extern const QXINTERFACEID TIFF_DECODER_IID;   /**< A ZOLTIFF_DECODER. */
FOTOQUEL_API extern const QXINTERFACEID GIF_ZOLDECODER_IID; /**< A ZOLGIF_DECODER. */
FOTOQUEL_API extern const QXINTERFACEID GIF_DECODER_IID;    /**< A QXGIF. */

/** Chooses the frame of an animation. */
typedef struct QXGIF QXGIF;

/** Makes `index` the frame that the next qxregiondec_prepare composes; going back replays from the first frame.
 *  `delay`, unless NULL, receives how long it is shown, in hundredths of a second, if the file says. */
FOTOQUEL_API ZOLERROR qxgif_setFrame(QXGIF* animation, uint32_t index, uint32_t* delay);

/** Has no effect on the pixels: the file's own background colour is used. */
FOTOQUEL_API ZOLERROR qxgif_setBgColor(QXGIF* animation, uint8_t red, uint8_t green, uint8_t blue);

FOTOQUEL_END_DECLS
