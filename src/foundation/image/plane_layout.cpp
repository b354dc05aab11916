/*
 * Lays the planes of a picture end to end, asking each plane's dims function for its size; the
 * running byte total is the next plane's offset and finally the picture's size.
 */
#include "foundation/image/plane_layout.h"

#include "foundation/cpp_helpers/checked.h"

namespace fotoquel {

PictureLayout layOut(int32_t width, int32_t height, UTIL_COLORMODE mode, uint32_t rowAlignment) {
  constexpr uint64_t kTooLarge = uint64_t{UINT32_MAX} + 1;
  if (mode == UTIL_COLORMODE_YUV420SP32) rowAlignment = kWordRows;

  UTIL_PLANE_DESC descs[UTIL_MAX_PLANES];
  PictureLayout layout{.planeCount = util_getPlanes(mode, descs)};
  for (uint32_t i = 0; i < layout.planeCount; ++i) {
    PlaneLayout& plane = layout.planes[i];
    plane.desc = descs[i];
    plane.desc.dims(&plane.size, width, height);
    plane.rowBytes = divideUp(sizeProduct(plane.size.width, plane.desc.bits), 8);
    plane.scanline = roundUp(plane.rowBytes, rowAlignment);
    plane.offset = layout.bytes;
    // Capping each plane just above UINT32_MAX keeps the sum from wrapping while still marking the
    // picture as too large.
    layout.bytes += std::min(sizeProduct(plane.scanline, plane.size.height), kTooLarge);
  }
  return layout;
}

}  // namespace fotoquel
