/** @file
 *  Fixed-point and integer arithmetic, with the same results on every processor. */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

/** A Q16.16 number: the value times 65536. */
typedef int32_t ZOLFIXED;

enum { ZOLFIXED_SHIFT = 16, ZOLFIXED_ONE = 1 << ZOLFIXED_SHIFT };

/** e^x, within 4.1e-5 of results from 1 up and 2.1 units below. Saturates from about x = 10.4. */
FOTOQUEL_API ZOLFIXED zolmath_ixExp(ZOLFIXED x);

/** ln x within 5 units; x is read as unsigned. */
FOTOQUEL_API ZOLFIXED zolmath_ixLn(ZOLFIXED x);
FOTOQUEL_API ZOLFIXED zolmath_ixPow(ZOLFIXED x, ZOLFIXED y);

/** The curve t^(-log2 b), which maps 0.5 to `b`. */
FOTOQUEL_API ZOLFIXED zolmath_ixBias(ZOLFIXED b, ZOLFIXED t);

/** Two bias curves that meet at `midpoint`. Rounding can take the result a little outside 0 to 1. */
FOTOQUEL_API ZOLFIXED zolmath_ixGain(ZOLFIXED t, ZOLFIXED gain, ZOLFIXED midpoint);

/** 1 / x within 0.44 %, for x of 3 units and more. */
FOTOQUEL_API ZOLFIXED zolmath_ixOneOver(ZOLFIXED x);

/** The square root, rounded down. */
FOTOQUEL_API uint32_t zolmath_sqrt(uint32_t x);

/* Both give the largest power of two not above x; 0 for 0. */
FOTOQUEL_API uint32_t zolmath_msb32(uint32_t x);
FOTOQUEL_API uint32_t zolmath_flp2(uint32_t x);

/** The smallest power of two not below x; 0 for 0 and above 2^31. */
FOTOQUEL_API uint32_t zolmath_clp2(uint32_t x);
FOTOQUEL_API uint32_t zolmath_countBits(uint32_t x);

/** log2 x, rounded down; 0 for 0. */
FOTOQUEL_API uint32_t zolmath_ilog2(uint32_t x);

/* Truncating divisions; a divisor of 0 gives 0. */
FOTOQUEL_API int32_t zolmath_div(int32_t a, int32_t b);
FOTOQUEL_API uint32_t zolmath_udiv(uint32_t a, uint32_t b);

/** (x << shift) / divisor, in 64 bits. */
FOTOQUEL_API uint64_t zolmath_shiftDivUL(uint32_t x, uint32_t divisor, uint32_t shift);

/** 1 when `a` and `b` lie at most `maxUlps` representable values apart. */
FOTOQUEL_API int zolmath_fEquals(float a, float b, int32_t maxUlps);

typedef struct ZOLMATH_SEQUENCE {
  int32_t count;
  const int32_t* samples;
} ZOLMATH_SEQUENCE;

/** The lag s, from -maxDelay to maxDelay - 1, at which a[j + s] correlates best with b[j].
 *  `b` must be at least as long as `a`. */
FOTOQUEL_API int32_t zolmath_crossCorrelationDelay(const ZOLMATH_SEQUENCE* a, const ZOLMATH_SEQUENCE* b,
                                                   int32_t maxDelay);

FOTOQUEL_END_DECLS
