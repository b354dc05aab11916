// What the memory source and sink ask of the caller's pixels.
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

namespace fotoquel {

/// The pixels that share one pair of chroma samples, and so come and go together.
constexpr UTIL_SIZE chromaCell(UTIL_COLORMODE mode) {
  switch (mode) {
    case UTIL_COLORMODE_YUV420SP:
    case UTIL_COLORMODE_YVU420SP:
    case UTIL_COLORMODE_YUV420P: return {2, 2};
    case UTIL_COLORMODE_YUV422P:
    case UTIL_COLORMODE_YUV422SP:
    case UTIL_COLORMODE_YVU422SP:
    case UTIL_COLORMODE_YUV422_UY1VY2:
    case UTIL_COLORMODE_YUV422_Y1UY2V: return {2, 1};
    default: return {1, 1};
  }
}

inline bool isUsableBitmap(const QXBITMAP& bitmap) {
  constexpr uintptr_t kAlignment = 4;
  const UTIL_SIZE cell = chromaCell(bitmap.colorMode);
  return qxbitmaputil_isValidBitmap(&bitmap) && bitmap.width % cell.width == 0 && bitmap.height % cell.height == 0 &&
         reinterpret_cast<uintptr_t>(bitmap.planes[0].data) % kAlignment == 0;
}

/// A view of the image that the parameters of a memory source or sink describe.
template <class Params>
ZOLERROR viewOfMemory(const Params& params, QXBITMAP& view) {
  UTIL_BUFFER buffer{saturate<uint32_t>(sizeProduct(params.stride, params.height)), static_cast<uint8_t*>(params.data)};
  const ZOLIMAGE image{&buffer, params.width, params.height, params.stride, params.colorMode};
  return qxbitmaputil_initFromImage(&image, &view);
}

}  // namespace fotoquel
