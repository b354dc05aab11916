/** @file
 *  Checksums: Adler-32 (RFC 1950) in three forms, and a faster relative. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

/** How many bytes can be summed before the sums must be reduced. */
enum { UTIL_ADLER32_BUDGET = 5550 };

/** Continues the checksum `adler`, which starts at 1. A length below 1 changes nothing. */
FOTOQUEL_API uint32_t zolmath_updateAdler32(uint32_t adler, const void* data, int32_t length);

/** Continues the checksum `*state`, which starts at 1; `*budget` starts at UTIL_ADLER32_BUDGET. */
FOTOQUEL_API void util_updateAdler32(uint32_t* state, const void* data, uint32_t length, uint32_t* budget);

/* The same checksum with its two sums kept apart, and reduced only when the budget runs out. */
FOTOQUEL_API ZOLERROR util_updateAdler32Begin(uint32_t* a, uint32_t* b, uint32_t* budget);
FOTOQUEL_API ZOLERROR util_updateAdler32Iterate(uint32_t* a, uint32_t* b, const void* data, uint32_t length,
                                                uint32_t* budget);
FOTOQUEL_API ZOLERROR util_updateAdler32End(uint32_t a, uint32_t b, uint32_t budget, uint32_t* checksum);

/** Continues a two-sum checksum over little-endian 16-bit words, which starts at 0. Data may be split anywhere. */
FOTOQUEL_API uint32_t zolmath_adlerChksum(uint32_t state, const void* data, int32_t length);

FOTOQUEL_END_DECLS
