/** @file
 *  The cache of decoded blocks behind the random-access decoder: a pool of equal buffers, keyed by MCU and scale and
 *  reused in turn, however recently they were asked for. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

typedef struct VOSKEL_CACHE VOSKEL_CACHE;

/** Only the low 16 bits of `entryCount` count, and must not be 0. `bucketCount` is a power of two. `scale` is only
 *  kept for the owner: each entry has its own. */
FOTOQUEL_API ZOLERROR voskel_createCache(uint32_t entryCount, uint16_t bucketCount, uint16_t mcuBytes, uint8_t scale,
                                         VOSKEL_CACHE** cache);
FOTOQUEL_API void voskel_destroyCache(VOSKEL_CACHE* cache);

FOTOQUEL_API uint16_t voskel_getCacheSize(const VOSKEL_CACHE* cache);
FOTOQUEL_API uint8_t voskel_getCacheScale(const VOSKEL_CACHE* cache);
FOTOQUEL_API uint16_t voskel_getCacheMcuSize(const VOSKEL_CACHE* cache);

/** 1 with the block's buffer, or 0 with `*data` untouched. */
FOTOQUEL_API int voskelCache_getMcu(const VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data);

/** Gives the next buffer in turn to this block, without looking it up. The caller fills it. */
FOTOQUEL_API void voskelCache_getFreeMcu(VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data);

/** 1 with the block's buffer, or 0 with a free one that the caller fills. */
FOTOQUEL_API int voskel_getCachedMcu(VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data);

FOTOQUEL_END_DECLS
