/*
 * Decodes rectangles of a picture into a caller's bitmap, at full size or reduced by a power of
 * two. The request is checked before a slot sees it, so the slots get a rectangle that is not
 * empty, fits the target and has no negative start. A colour mode that the slots do not support is
 * reached by decoding into a temporary AYUV4444 bitmap and converting that.
 */
#include "fotoquel/codec/region_decoder.h"

#include <bit>

#include "codec/framework/object.h"
#include "codec/framework/raster.h"
#include "fotoquel/pixel/region.h"

using namespace fotoquel;

struct QXREGIONDEC : CodecObject<QXREGIONDEC_INTERFACE> {
  // The full size given at creation, before any scale.
  UTIL_SIZE size;
};

namespace {

/// NULL for a mode that is not made from AYUV4444.
PIXCONV_REGION_CONVERTER* converterTo(UTIL_COLORMODE mode) {
  switch (mode) {
    case UTIL_COLORMODE_ARGB8888: return pixconv_AYUV4444ToARGB8888;
    case UTIL_COLORMODE_BGRA8888: return pixconv_AYUV4444ToBGRA8888;
    case UTIL_COLORMODE_RGBA8888: return pixconv_AYUV4444ToRGBA8888;
    default: return nullptr;
  }
}

bool canReceive(const QXBITMAP& target, const UTIL_RECT& rect) {
  if (rect.width > target.width || rect.height > target.height) return false;
  // Accepted on its size alone. It has no converter from AYUV4444, so it works only with slots
  // that support it directly; otherwise decodeThroughAyuv answers ZOLERR_BAD_COLORMODE.
  if (target.colorMode == UTIL_COLORMODE_YUV422P) return true;
  if (target.colorMode != UTIL_COLORMODE_AYUV4444 && converterTo(target.colorMode) == nullptr) return false;
  const auto [scanline, data] = target.planes[0];
  // The start and the row length must both be multiples of the pixel size, so that every row
  // begins aligned. With 4-byte pixels, a width of 10 needs a scanline of at least 40, and 42 is
  // refused.
  return data != nullptr && scanline >= sizeProduct(rect.width, kWorkingPixelBytes) &&
         scanline % kWorkingPixelBytes == 0 && reinterpret_cast<uintptr_t>(data) % kWorkingPixelBytes == 0;
}

ZOLERROR decodeThroughAyuv(QXREGIONDEC& regionDec, const UTIL_RECT& rect, uint32_t scale, const QXBITMAP& target) {
  PIXCONV_REGION_CONVERTER* const convert = converterTo(target.colorMode);
  // AYUV4444 itself has no converter, so slots that do not support it end here as well.
  if (convert == nullptr) return ZOLERR_BAD_COLORMODE;

  const uint32_t scanline = static_cast<uint32_t>(rect.width) * kWorkingPixelBytes;
  OwnedArray<uint8_t> pixels;
  ZOL_TRY(pixels.allocate(sizeProduct(scanline, rect.height)));
  QXBITMAP ayuv{UTIL_COLORMODE_AYUV4444, rect.width, rect.height, {{scanline, pixels.data()}}};
  ZOL_TRY(regionDec.slots.decodeRegion(&regionDec, &rect, scale, &ayuv));

  // The slot writes only what lies inside the picture, and the temporary pixels were not zeroed,
  // so just that part may be converted. In a picture 100 wide at scale 4, a rectangle from x 20
  // with width 10 yields 25 - 20 = 5 columns.
  const UTIL_RECT written = clipToReduced(rect, regionDec.size, static_cast<int>(scale));
  if (!isEmpty(written)) convert(&ayuv, 0, 0, written.width, written.height, &target);
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR qxregiondec_create(const QXREGIONDEC_INTERFACE* table, int32_t width, int32_t height, size_t privateSize,
                            QXREGIONDEC** regionDec) {
  if (table == nullptr || regionDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  // decodeRegion and isColorModeSupported are later called without a null test, so a table must
  // bring them. The prepare and getDecodeResult slots may stay null.
  if (table->destroy == nullptr || table->decodeRegion == nullptr || table->isColorModeSupported == nullptr) {
    return ZOLERR_BAD_ARGUMENT;
  }
  ZOL_TRY(createObject(*table, privateSize, regionDec));
  (*regionDec)->size = {width, height};
  return ZOLERR_OK;
}

void qxregiondec_destroy(QXREGIONDEC* regionDec) { destroyObject(regionDec); }

void* qxregiondec_context(const QXREGIONDEC* regionDec) { return contextOf(regionDec); }

ZOLERROR qxregiondec_getImageSize(const QXREGIONDEC* regionDec, UTIL_SIZE* size) {
  if (regionDec == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  *size = regionDec->size;
  return ZOLERR_OK;
}

ZOLERROR qxregiondec_prepare(QXREGIONDEC* regionDec, ZOLITERATOR** iterator) {
  if (regionDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  // With a null iterator the preparing runs within this call; otherwise the caller gets the
  // iterator to drive. A table without a prepare slot gives ZOLERR_NOT_SUPPORTED.
  return startIteration(
      iterator, [&](ZOLITERATOR** made) { return callSlot(regionDec->slots.prepare, regionDec, made, nullptr); });
}

ZOLERROR qxregiondec_decodeRegion(QXREGIONDEC* regionDec, const UTIL_RECT* rect, uint32_t scale, QXBITMAP* target) {
  if (regionDec == nullptr || rect == nullptr || target == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (rect->x < 0 || rect->y < 0 || isEmpty(*rect) || !canReceive(*target, *rect)) return ZOLERR_BAD_ARGUMENT;
  // Zero has no bit set, so it is refused together with scales such as 3 or 6.
  if (!std::has_single_bit(scale) || scale > QXREGIONDEC_MAX_SCALE) return ZOLERR_BAD_ARGUMENT;
  if (regionDec->slots.isColorModeSupported(regionDec, target->colorMode)) {
    return regionDec->slots.decodeRegion(regionDec, rect, scale, target);
  }
  return decodeThroughAyuv(*regionDec, *rect, scale, *target);
}

ZOLERROR qxregiondec_getDecodeResult(QXREGIONDEC* regionDec, ZOLERROR* result) {
  if (regionDec == nullptr || result == nullptr) return ZOLERR_BAD_ARGUMENT;
  *result = ZOLERR_OK;
  if (regionDec->slots.getDecodeResult != nullptr) regionDec->slots.getDecodeResult(regionDec, result);
  return ZOLERR_OK;
}
