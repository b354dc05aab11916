// Pictures made in code, and how far two of them lie apart.
#pragma once

#include <string>

#include "foundation/cpp_helpers/plane.h"
#include "tests/support/data.h"

namespace fotoquel::test {

/// Interleaved 8-bit channels in tight rows: one for grey, four for A, R, G, B or A, Y, Cb, Cr.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 4;
  Bytes bytes = Bytes(static_cast<size_t>(width) * height * channels);

  int scanline() const { return width * channels; }
  uint8_t& at(int x, int y, int channel = 0) { return bytes[y * scanline() + x * channels + channel]; }
  uint8_t at(int x, int y, int channel = 0) const { return bytes[y * scanline() + x * channels + channel]; }

  Picture crop(const UTIL_RECT& rect) const;
  Picture channel(int index) const;

  /// A view of these pixels as a single-plane bitmap of `mode`.
  QXBITMAP view(UTIL_COLORMODE mode) {
    return {mode, width, height, {{static_cast<uint32_t>(scanline()), bytes.data()}}};
  }

  bool operator==(const Picture&) const = default;
};

/// Keeps GoogleTest from printing every byte.
void PrintTo(const Picture& picture, std::ostream* out);

/// An opaque A, R, G, B picture with a photograph's statistics: detail at every scale, some hard edges, mild colour.
/// Integer arithmetic only, and a larger one of the same seed contains a smaller one.
Picture scene(int width, int height, uint32_t seed = 1);

/// Of two equally long runs of samples.
int maxDifference(std::span<const uint8_t> a, std::span<const uint8_t> b);
double psnr(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace fotoquel::test
