/** @file
 *  Encoders, fed with tiles.
 *
 *  Negotiate the tiles' shape, begin, send the tiles row by row from the top left, and end; or let
 *  qxencoder_encodeImage do all four. A call out of this order answers ZOLERR_WRONG_STATE. */
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/interface_id.h"

FOTOQUEL_BEGIN_DECLS

typedef struct QXENCODER QXENCODER;

/** The tiles that an encoder takes. Those at the right and bottom edges are free of the minimum and the step. */
typedef struct QXENCODER_TILESPEC {
  int32_t maxWidth;
  int32_t maxHeight;
  int32_t minWidth;
  int32_t minHeight;
  int32_t widthStep;
  int32_t heightStep;
  UTIL_COLORMODE colorMode;
  int32_t reserved;
} QXENCODER_TILESPEC;

/** AYUV4444 tiles of 16 rows, and of 16 to 32768 columns in steps of 16. */
FOTOQUEL_API extern const QXENCODER_TILESPEC gDefaultTileSpec;

/** negotiateTileSpec and interfaceContext are optional; without them those calls answer ZOLERR_NOT_SUPPORTED. */
typedef struct QXENCODER_INTERFACE {
  /** Releases what the context holds; the object itself is freed afterwards. */
  void (*destroy)(QXENCODER* encoder);
  ZOLERROR (*negotiateTileSpec)(QXENCODER* encoder, int32_t width, int32_t height, QXENCODER_TILESPEC* spec);
  ZOLERROR (*beginEncoding)(QXENCODER* encoder, int32_t width, int32_t height, QXENCODER_TILESPEC* spec);
  ZOLERROR (*encodeTile)(QXENCODER* encoder, const QXBITMAP* tile);
  ZOLERROR (*endEncoding)(QXENCODER* encoder);
  ZOLERROR (*interfaceContext)(QXENCODER* encoder, QXINTERFACEID id, void** answer);
} QXENCODER_INTERFACE;

/** An encoder with a copy of `table` and a context of `privateSize` bytes.
 *  @return ZOLERR_MISSING_SLOT, for a NULL table too. */
FOTOQUEL_API ZOLERROR qxencoder_create(const QXENCODER_INTERFACE* table, size_t privateSize, QXENCODER** encoder);
FOTOQUEL_API void qxencoder_destroy(QXENCODER* encoder);

/** The first half of qxencoder_destroy: releases what the encoder holds. Only oslmem_free may follow. */
FOTOQUEL_API void qxencoder_deinit(QXENCODER* encoder);

/** The bytes of an encoder, its context included. */
FOTOQUEL_API size_t qxencoder_sizeOf(const QXENCODER_INTERFACE* table, size_t privateSize);
FOTOQUEL_API void* qxencoder_context(const QXENCODER* encoder);

/** `spec` says which colour mode the caller would like, and receives what the encoder takes. */
FOTOQUEL_API ZOLERROR qxencoder_negotiateTileSpec(QXENCODER* encoder, int32_t width, int32_t height,
                                                  QXENCODER_TILESPEC* spec);

/** Writes the file's header. `spec` receives the shape that holds. */
FOTOQUEL_API ZOLERROR qxencoder_beginEncoding(QXENCODER* encoder, int32_t width, int32_t height,
                                              QXENCODER_TILESPEC* spec);
FOTOQUEL_API ZOLERROR qxencoder_encodeTile(QXENCODER* encoder, const QXBITMAP* tile);
FOTOQUEL_API ZOLERROR qxencoder_endEncoding(QXENCODER* encoder);

/** Encodes an ARGB8888, AYUV4444, YUV422P or YUV420P image. The last two set a JPEG encoder's sampling to theirs. */
FOTOQUEL_API ZOLERROR qxencoder_encodeImage(QXENCODER* encoder, const ZOLIMAGE* image);

/** The object that `id` names, which stays the encoder's.
 *  @return ZOLERR_BAD_ARGUMENT when the format has none. */
FOTOQUEL_API ZOLERROR qxencoder_interfaceContext(QXENCODER* encoder, QXINTERFACEID id, void** answer);

/** 1 when `spec` admits a tile of this place, size and mode in a picture of the given size. */
FOTOQUEL_API int qxencoder_isValidTileSpec(const QXENCODER_TILESPEC* spec, int32_t x, int32_t y, int32_t width,
                                           int32_t height, UTIL_COLORMODE mode, int32_t pictureWidth,
                                           int32_t pictureHeight);

FOTOQUEL_END_DECLS
