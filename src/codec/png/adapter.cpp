// PNG behind the codec objects.
#include "codec/framework/still_adapter.h"
#include "fotoquel/codec/png.h"

using namespace fotoquel;

namespace {

// StillTables builds the factory's table from this type, so members that nothing here calls still
// have to keep their names and signatures. `parse` must succeed before the picture's properties
// are asked for, as they are read through `png`.
struct PngAdapter : StillAdapter {
  Owned<ZOLPNG_DECODER, zolpng_destroyDecoder> png;

  static constexpr auto check = zolpng_checkIfPng;
  ZOLERROR parse() { return zolpng_createDecoder(crt.get(), stream, png.receive()); }
  UTIL_SIZE size() const { return *zolpng_getImageDimension(png.get()); }
  void* find(QXINTERFACEID id) { return qxinterfaceid_equals(id, PNG_DECODER_IID) ? png.get() : nullptr; }

  // Alpha is asked of the decoder and not derived from the mode: a COLOR256 picture with a tRNS
  // chunk reports alpha too.
  QXIMAGEPROPERTY_STANDARD properties() const {
    const UTIL_COLORMODE mode = zolpng_getColorMode(png.get());
    return {ORBA_IMAGEFORMAT_PNG, mode, util_getPixelBitSize(mode), zolpng_hasAlpha(png.get()) != 0,
            zolpng_isInterlaced(png.get()) != 0};
  }

  bool hasPalette() const { return zolpng_getPalette(png.get()) != nullptr; }
  ZOLERROR getPalette(UTIL_BUFFER** palette) const {
    return copyPalette(zolpng_getPalette(png.get()), zolpng_getPaletteSize(png.get()), palette);
  }

  // Decodes the whole picture in one step. The result goes to markReady because the step itself
  // returns ZOLERR_FINISHED for every usable one.
  ZOLERROR decodeStep() {
    const ZOLERROR result = zolpng_decodeImage(crt.get(), png.get());
    if (!isUsable(result)) return fail(result);
    markReady(result);
    return ZOLERR_FINISHED;
  }

  ZOLERROR copy(const UTIL_RECT& rect, uint8_t scale, const RegionTarget& target) const {
    zolpng_getRegionScaled(png.get(), target.pixels, target.stride, &rect, scale, target.mode);
    return ZOLERR_OK;
  }
};

}  // namespace

const QXINTERFACEID PNG_DECODER_IID = "PNG_DECODER_IID";
const QXDECODERFACTORY_INTERFACE pngFactoryInterface = StillTables<PngAdapter>::factory();

ZOLERROR qxpng_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&pngFactoryInterface, 0, factory);
}
