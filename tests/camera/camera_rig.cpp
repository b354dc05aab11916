/*
 * Converts between A, R, G, B pictures and the camera's semi-planar frames in 16-bit fixed point,
 * so that tests can build frames from scenes and look at the results as pictures.
 */
#include "tests/camera/camera_rig.h"

#include <algorithm>

#include "foundation/cpp_helpers/checked.h"

namespace fotoquel::test {

Frame frameOf(const Picture& argb, int gap) {
  Frame frame{argb.width, argb.height, gap};
  for (int y = 0; y < argb.height; ++y) {
    for (int x = 0; x < argb.width; ++x) {
      const int r = argb.at(x, y, 1), g = argb.at(x, y, 2), b = argb.at(x, y, 3);
      // The weights add up to 65536, so a grey keeps its value, and 32767 rounds to the nearest.
      frame.luma(x, y) = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32767) >> 16);
    }
  }
  // Each block reads one pixel to the right and one below, so both sides must be even.
  for (int y = 0; y < argb.height; y += 2) {
    for (int x = 0; x < argb.width; x += 2) {
      int r = 0, g = 0, b = 0;
      for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        r += argb.at(x + dx, y + dy, 1);
        g += argb.at(x + dx, y + dy, 2);
        b += argb.at(x + dx, y + dy, 3);
      }
      r = (r + 2) / 4, g = (g + 2) / 4, b = (b + 2) / 4;
      // 0x807FFF is 128 * 65536 + 32767: the chroma's zero point and the rounding. Pure red gives
      // 0xFFFFFF >> 16 = 255; one more in the rounding would overflow the byte to 0.
      frame.chroma(x, y) = static_cast<uint8_t>((32768 * r - 27440 * g - 5328 * b + 0x807FFF) >> 16);
      (&frame.chroma(x, y))[1] = static_cast<uint8_t>((-11056 * r - 21712 * g + 32768 * b + 0x807FFF) >> 16);
    }
  }
  return frame;
}

Picture pictureOf(Frame& frame) {
  Picture argb{frame.width, frame.height};
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const int luma = frame.luma(x, y), cr = frame.chroma(x, y), cb = (&frame.chroma(x, y))[1];
      argb.at(x, y, 0) = 255;
      // The constants take out the zero point of 128 and add the rounding, so a chroma of 128
      // leaves the luma as it is. A cr of 255 adds 178, hence the clamp.
      argb.at(x, y, 1) = clampToByte(luma + ((91881 * cr - 11728000) >> 16));
      argb.at(x, y, 2) = clampToByte(luma - ((22554 * cb + 46802 * cr - 8844801) >> 16));
      argb.at(x, y, 3) = clampToByte(luma + ((116130 * cb - 14831872) >> 16));
    }
  }
  return argb;
}

}  // namespace fotoquel::test
