/** @file
 *  What a decoder or a session's source knows of its picture. */
#pragma once

#include "fotoquel/foundation/buffer.h"
#include "fotoquel/foundation/interface_id.h"
#include "fotoquel/jpeg/properties.h"

FOTOQUEL_BEGIN_DECLS

/** A NULL slot is a property that is not offered: asking for it answers ZOLERR_NOT_SUPPORTED. */
typedef struct QXIMAGEPROPERTY_INTERFACE {
  ZOLERROR (*getStandardProperties)(void* context, QXIMAGEPROPERTY_STANDARD* standard);
  int (*hasPalette)(void* context);
  ZOLERROR (*getPalette)(void* context, UTIL_BUFFER** palette);
  ZOLERROR (*getJpegProperties)(void* context, QXIMAGEPROPERTY_JPEG* jpeg);
  ZOLERROR (*getAnimationProperties)(void* context, uint32_t* totalDelay, uint32_t* frameCount);
} QXIMAGEPROPERTY_INTERFACE;

typedef struct QXIMAGEPROPERTY {
  QXIMAGEPROPERTY_INTERFACE slots;
  void* context;
} QXIMAGEPROPERTY;

/** Names a QXIMAGEPROPERTY, which every format offers. */
FOTOQUEL_API extern const QXINTERFACEID QXIMAGEPROPERTY_IID;

FOTOQUEL_API ZOLERROR qximageproperty_getStandardProperties(const QXIMAGEPROPERTY* property,
                                                            QXIMAGEPROPERTY_STANDARD* standard);

FOTOQUEL_API int qximageproperty_hasPalette(const QXIMAGEPROPERTY* property);

/** A copy of the palette, for util_destroyBuffer: R, G, B triplets, but of a BMP file its own B, G, R(, x) entries.
 *  @return ZOLERR_NOT_FOUND when the picture has none; BMP succeeds with NULL instead. */
FOTOQUEL_API ZOLERROR qximageproperty_getPalette(const QXIMAGEPROPERTY* property, UTIL_BUFFER** palette);

FOTOQUEL_API int qximageproperty_hasJpegProperties(const QXIMAGEPROPERTY* property);

/** Fills a record whose tables the caller releases with qxjpegimageproperties_deinit. */
FOTOQUEL_API ZOLERROR qximageproperty_getJpegProperties(const QXIMAGEPROPERTY* property, QXIMAGEPROPERTY_JPEG* jpeg);
FOTOQUEL_API void qxjpegimageproperties_deinit(QXIMAGEPROPERTY_JPEG* jpeg);

/** 1 for a format that has frames, even when the file holds only one. */
FOTOQUEL_API int qximageproperty_isAnimated(const QXIMAGEPROPERTY* property);

/** The delay is in hundredths of a second. */
FOTOQUEL_API ZOLERROR qximageproperty_getAnimationProperties(const QXIMAGEPROPERTY* property, uint32_t* totalDelay,
                                                             uint32_t* frameCount);

FOTOQUEL_END_DECLS
