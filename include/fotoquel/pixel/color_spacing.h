/** @file
 *  The sampling factors of a picture's components, in one word. */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

/** One factor a nibble, from the top: V3, H3, H0, V0, H1, V1, H2, V2, where Hi and Vi are the horizontal and vertical
 *  factors of component i. An absent component has zeros. */
typedef uint32_t ORBA_COLORSPACING;

enum {
  ORBA_COLORSPACING_YUV400 = 0x110000, /**< Grey. */
  ORBA_COLORSPACING_YUV444 = 0x111111,
  ORBA_COLORSPACING_YUV440 = 0x121111,
  ORBA_COLORSPACING_YUV422 = 0x211111,
  ORBA_COLORSPACING_YUV420 = 0x221111
};

FOTOQUEL_END_DECLS
