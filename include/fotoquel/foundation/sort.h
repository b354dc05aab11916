/** @file
 *  Sorting and searching arrays of records. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

/** Negative, 0 or positive as `a` sorts before, with or after `b`. */
typedef int (*UTIL_COMPARE_FUNC)(const void* a, const void* b);

/* Both sort `count` records of `width` bytes in place, ascending. The sort is not stable. */
FOTOQUEL_API void util_quickSort(void* base, uint32_t count, uint32_t width, UTIL_COMPARE_FUNC compare);
FOTOQUEL_API void util_quickSort32(void* base, uint32_t count, uint32_t width, UTIL_COMPARE_FUNC compare);

/** Finds a record for which compare(key, record) is 0.
 *  @return ZOLERR_NOT_FOUND, with `*index` at the last record compared. */
FOTOQUEL_API ZOLERROR util_binarySearch(const void* base, uint32_t count, uint32_t width, const void* key,
                                        UTIL_COMPARE_FUNC compare, uint32_t* index);

FOTOQUEL_END_DECLS
