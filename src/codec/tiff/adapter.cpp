// TIFF behind the codec objects.
#include "codec/framework/still_adapter.h"
#include "fotoquel/codec/tiff.h"

using namespace fotoquel;

namespace {

// parse() creates the decoder that the functions below it read through, so they need a parse()
// that has succeeded. The decoder is freed with the adapter.
struct TiffAdapter : StillAdapter {
  Owned<ZOLTIFF_DECODER, zoltiff_destroyDecoder> tiff;

  static constexpr auto check = zoltiff_checkIfTiff;
  ZOLERROR parse() { return zoltiff_createDecoder(crt.get(), stream, tiff.receive()); }
  UTIL_SIZE size() const { return {zoltiff_getImageWidth(tiff.get()), zoltiff_getImageHeight(tiff.get())}; }
  // The pointer handed out stays owned by the adapter.
  void* find(QXINTERFACEID id) { return qxinterfaceid_equals(id, TIFF_DECODER_IID) ? tiff.get() : nullptr; }

  QXIMAGEPROPERTY_STANDARD properties() const {
    const UTIL_COLORMODE mode = zoltiff_getColorMode(tiff.get());
    // The depth is that of the file, not of the mode: RGB with a fourth sample that is no alpha is
    // reported as RGB888 with 32 bits.
    return {ORBA_IMAGEFORMAT_TIFF, mode, zoltiff_getDecoderBpp(tiff.get()), util_isAlphaColormode(mode) != 0};
  }

  bool hasPalette() const { return zoltiff_getColorMap(tiff.get()) != nullptr; }
  ZOLERROR getPalette(UTIL_BUFFER** palette) const {
    return copyPalette(zoltiff_getColorMap(tiff.get()), zoltiff_getColorMapSize(tiff.get()), palette);
  }

  /// Alone among the formats, a cut picture is ready and yet fails its step.
  ZOLERROR decodeStep() {
    const ZOLERROR result = zoltiff_decodeImage(crt.get(), tiff.get());
    // A result can be an error and still usable. Then the picture is marked ready with that
    // result, and the caller gets the error as well.
    if (!isUsable(result)) return fail(result);
    markReady(result);
    return result;
  }

  ZOLERROR copy(const UTIL_RECT& rect, uint8_t scale, const RegionTarget& target) const {
    return zoltiff_getRegionScaled(tiff.get(), target.pixels, target.stride, &rect, scale, target.mode);
  }
};

}  // namespace

const QXINTERFACEID TIFF_DECODER_IID = "TIFF_DECODER_IID";
const QXDECODERFACTORY_INTERFACE tiffFactoryInterface = StillTables<TiffAdapter>::factory();

ZOLERROR qxtiff_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&tiffFactoryInterface, 0, factory);
}
