// Camera-like frames made in code, and the images that fusion reads and writes.
#pragma once

#include <functional>

#include "fotoquel/fotoquel.h"
#include "session/handles.h"
#include "tests/support/check.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

/// A YUV 4:2:0 image in one of the three layouts, with its own pixels.
class Frame {
 public:
  Frame(int width, int height, UTIL_COLORMODE mode = UTIL_COLORMODE_YUV420P)
      : bytes_(static_cast<size_t>(width) * height * 3 / 2),
        buffer_{static_cast<uint32_t>(bytes_.size()), bytes_.data()},
        image_{&buffer_, width, height, static_cast<uint32_t>(width) * 3 / 2, mode} {}
  Frame(const Frame&) = delete;

  ZOLIMAGE* image() { return &image_; }
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  Bytes& bytes() { return bytes_; }

  uint8_t& y(int x, int row) { return bytes_[static_cast<size_t>(row) * width() + x]; }
  uint8_t y(int x, int row) const { return bytes_[static_cast<size_t>(row) * width() + x]; }
  uint8_t& u(int x, int row) { return chroma(x, row, 0); }
  uint8_t& v(int x, int row) { return chroma(x, row, 1); }

  /// Sets every sample from functions of the position (of the sample's own plane).
  void fill(const std::function<uint8_t(int, int)>& luma, const std::function<uint8_t(int, int)>& cb,
            const std::function<uint8_t(int, int)>& cr) {
    for (int row = 0; row < height(); ++row) {
      for (int x = 0; x < width(); ++x) y(x, row) = luma(x, row);
    }
    for (int row = 0; row < height() / 2; ++row) {
      for (int x = 0; x < width() / 2; ++x) u(x, row) = cb(x, row), v(x, row) = cr(x, row);
    }
  }

  void fillFlat(uint8_t luma, uint8_t cb = 128, uint8_t cr = 128) {
    fill([=](int, int) { return luma; }, [=](int, int) { return cb; }, [=](int, int) { return cr; });
  }

  /// The luma plane.
  std::span<const uint8_t> luma() const { return {bytes_.data(), static_cast<size_t>(width()) * height()}; }

 private:
  uint8_t& chroma(int x, int row, int which) {
    const size_t area = static_cast<size_t>(width()) * height();
    const size_t half = static_cast<size_t>(width()) / 2;
    switch (image_.colorMode) {
      case UTIL_COLORMODE_YUV420SP: return bytes_[area + row * width() + 2 * x + which];
      case UTIL_COLORMODE_YVU420SP: return bytes_[area + row * width() + 2 * x + 1 - which];
      default: return bytes_[area + (which * (height() / 2) + row) * half + x];
    }
  }

  Bytes bytes_;
  UTIL_BUFFER buffer_;
  ZOLIMAGE image_;
};

/// BT.601 luma and chroma of an A, R, G, B picture's crop, chroma from the top-left pixel of each 2 x 2 block.
inline void fillFromPicture(Frame& frame, const Picture& picture, int left = 0, int top = 0) {
  auto sample = [&](int x, int y, int channel) { return int{picture.at(x + left, y + top, channel)}; };
  frame.fill(
      [&](int x, int y) {
        return static_cast<uint8_t>(
            (19595 * sample(x, y, 1) + 38470 * sample(x, y, 2) + 7471 * sample(x, y, 3) + 32767) >> 16);
      },
      [&](int x, int y) {
        return static_cast<uint8_t>((-11056 * sample(2 * x, 2 * y, 1) - 21712 * sample(2 * x, 2 * y, 2) +
                                     32768 * sample(2 * x, 2 * y, 3) + 0x807FFF) >>
                                    16);
      },
      [&](int x, int y) {
        return static_cast<uint8_t>((32768 * sample(2 * x, 2 * y, 1) - 27440 * sample(2 * x, 2 * y, 2) -
                                     5328 * sample(2 * x, 2 * y, 3) + 0x807FFF) >>
                                    16);
      });
}

/// Brightens or darkens luma by a factor in 1/256, as another exposure of the same scene would.
inline void expose(Frame& frame, int factor) {
  for (uint8_t& luma : frame.bytes()) {
    if (&luma >= frame.bytes().data() + frame.luma().size()) break;
    luma = clampToByte(luma * factor / 256);
  }
}

using OwnedHdr = Owned<QXHDR2, qxhdr2_destroy>;
using OwnedMerge = Owned<QXIMAGEMERGE, qximagemerge_destroy>;

}  // namespace fotoquel::test
