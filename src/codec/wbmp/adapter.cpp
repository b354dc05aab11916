// WBMP behind the codec objects. One-bit pictures are dithered, so they are reduced by averaging.
#include <bit>

#include "codec/framework/still_adapter.h"
#include "fotoquel/codec/wbmp.h"

using namespace fotoquel;

namespace {

/// The set bits from `start` to before `end`, counted from the top of the row's first byte.
int countBits(const uint8_t* row, int start, int end) {
  int count = 0;
  for (int bit = start; bit < end; bit = roundDown(bit, 8) + 8) {
    const auto fromHere = static_cast<uint8_t>(row[bit / 8] << bit % 8);
    count += std::popcount(static_cast<uint8_t>(fromHere >> std::max(8 - (end - bit), 0)));
  }
  return count;
}

struct WbmpAdapter : StillAdapter {
  Owned<ZOLWBMP_DECODER, zolwbmp_destroyDecoder> wbmp;
  UTIL_SIZE dimensions{};
  OwnedArray<uint8_t> bitmap;

  static constexpr auto check = zolwbmp_checkIfWbmp;
  UTIL_SIZE size() const { return dimensions; }
  int rowBytes() const { return divideUp(dimensions.width, 8); }
  void* find(QXINTERFACEID id) { return qxinterfaceid_equals(id, WBMP_DECODER_IID) ? wbmp.get() : nullptr; }

  ZOLERROR parse() {
    ZOL_TRY(zolwbmp_createDecoder(crt.get(), stream, wbmp.receive()));
    zolwbmp_getImageDimensions(wbmp.get(), &dimensions);
    return allocateRaster(bitmap, sizeProduct(rowBytes(), dimensions.height));
  }

  QXIMAGEPROPERTY_STANDARD properties() const {
    QXIMAGEPROPERTY_STANDARD standard{ORBA_IMAGEFORMAT_WBMP, UTIL_COLORMODE_GRAY1};
    zolwbmp_getImageInfo(wbmp.get(), &standard.bitsPerPixel);
    return standard;
  }

  ZOLERROR decodeStep() {
    const ZOLERROR result = zolwbmp_decodeImage(crt.get(), wbmp.get(), bitmap.data());
    if (!isUsable(result)) return fail(result);
    markReady(result);
    return ZOLERR_OK;
  }

  /// The mean level of the box of `scale` by `scale` pixels at (left, top), as far as it lies inside the picture.
  uint8_t meanOfBox(int left, int top, int scale) const {
    const int right = std::min(left + scale, dimensions.width);
    const int bottom = std::min(top + scale, dimensions.height);
    int white = 0;
    for (int y = top; y < bottom; ++y) white += countBits(&bitmap[y * rowBytes()], left, right);
    const int area = (right - left) * (bottom - top);
    return static_cast<uint8_t>((white * UINT8_MAX + area / 2) / area);
  }

  ZOLERROR copy(const UTIL_RECT& rect, uint8_t scale, const RegionTarget& target) const {
    if (scale == 1) {
      copyRegion({bitmap.data(), dimensions, static_cast<uint32_t>(rowBytes()), UTIL_COLORMODE_GRAY1}, rect, 1, target);
      return ZOLERR_OK;
    }
    for (int y = 0; y < rect.height; ++y) {
      uint8_t* out = target.row(y);
      for (int x = 0; x < rect.width; ++x) {
        const uint8_t level = meanOfBox((rect.x + x) * scale, (rect.y + y) * scale, scale);
        const uint8_t other = target.mode == UTIL_COLORMODE_ARGB8888 ? level : kNeutralChroma;
        out = std::ranges::copy(std::array{kOpaque, level, other, other}, out).out;
      }
    }
    return ZOLERR_OK;
  }
};

}  // namespace

const QXINTERFACEID WBMP_DECODER_IID = "WBMP_DECODER_IID";
const QXDECODERFACTORY_INTERFACE wbmpFactoryInterface = StillTables<WbmpAdapter>::factory();

ZOLERROR qxwbmp_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&wbmpFactoryInterface, 0, factory);
}
