/** @file
 *  Sizes and rectangles. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

typedef struct UTIL_SIZE {
  int32_t width;
  int32_t height;
} UTIL_SIZE;

typedef struct UTIL_POINT {
  int32_t x;
  int32_t y;
} UTIL_POINT;

/** The right edge x + width and the bottom edge y + height lie outside the rectangle. */
typedef struct UTIL_RECT {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} UTIL_RECT;

/** What became of rectangle `a`. The output is written in every case, and may be one of the inputs. */
typedef enum UTIL_RECTRESULT {
  UTIL_RECT_CHANGED = 0,
  UTIL_RECT_EMPTY = 1, /**< The width or the height is not positive. */
  UTIL_RECT_UNCHANGED = 2
} UTIL_RECTRESULT;

/** The intersection of `a` and `b`, despite the name. */
FOTOQUEL_API UTIL_RECTRESULT util_rectUnion(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out);

/** The columns that span both rectangles, and the rows they share. */
FOTOQUEL_API UTIL_RECTRESULT util_rectFitHorizontal(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out);

/** The rows that span both rectangles, and the columns they share. */
FOTOQUEL_API UTIL_RECTRESULT util_rectFitVertical(const UTIL_RECT* a, const UTIL_RECT* b, UTIL_RECT* out);

/** The smallest size of the given aspect that contains `size`. All four values must be positive. */
FOTOQUEL_API ZOLERROR util_expandToAspect(UTIL_SIZE size, UTIL_SIZE aspect, UTIL_SIZE* out);

/** The largest size of the given aspect inside `size`. All four values must be positive. */
FOTOQUEL_API ZOLERROR util_shrinkToAspect(UTIL_SIZE size, UTIL_SIZE aspect, UTIL_SIZE* out);

FOTOQUEL_END_DECLS
