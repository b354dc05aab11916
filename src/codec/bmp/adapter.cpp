// BMP behind the codec objects.
#include "codec/bmp/decoder.h"
#include "codec/framework/still_adapter.h"

using namespace fotoquel;

namespace {

struct BmpAdapter : StillAdapter {
  Owned<ZOLBMP_DECODER, zolbmp_destroyDecoder> bmp;
  // Holds this object's address as its context, so a copied or moved adapter would leave it
  // pointing at the old one.
  QXDECODERSETTINGS_PREFETCH prefetchSettings{enablePrefetch, this};

  // A static function gets the adapter back through context. It uses the decoder unchecked, so
  // parse() must have succeeded first.
  static ZOLERROR enablePrefetch(void* context, int flag) {
    ZOLBMP_DECODER* decoder = static_cast<BmpAdapter*>(context)->bmp.get();
    if (!decoder->canStream()) return ZOLERR_WRONG_STATE;
    zolbmp_setPrefetchFlag(decoder, flag);
    return ZOLERR_OK;
  }

  static constexpr auto check = zolbmp_checkIfBmp;
  ZOLERROR parse() { return zolbmp_createDecoder(crt.get(), stream, bmp.receive()); }
  UTIL_SIZE size() const { return bmp->size; }
  QXIMAGEPROPERTY_STANDARD properties() const { return {ORBA_IMAGEFORMAT_BMP, bmp->colorMode, bmp->bitsPerPixel}; }
  bool hasPalette() const { return zolbmp_hasColorMap(bmp.get()); }
  ZOLERROR getPalette(UTIL_BUFFER** palette) const { return zolbmp_getColorMap(bmp.get(), palette); }

  void* find(QXINTERFACEID id) {
    if (qxinterfaceid_equals(id, QXDECODERSETTINGS_PREFETCH_IID)) return &prefetchSettings;
    return qxinterfaceid_equals(id, BMP_DECODER_IID) ? bmp.get() : nullptr;
  }

  // Decodes the whole picture in one step. Corrupt data still marks the picture ready, with the
  // result kept in decodeResult; other unusable results fail.
  ZOLERROR decodeStep() {
    decodeResult = zolbmp_decodeImage(crt.get(), bmp.get());
    if (!isUsable(decodeResult) && decodeResult != ZOLERR_CORRUPT_DATA) return fail(decodeResult);
    markReady(decodeResult);
    return ZOLERR_FINISHED;
  }

  // Serves the region from the decoded image when prefetching has filled one, and otherwise reads
  // it from the stream.
  ZOLERROR copy(const UTIL_RECT& rect, uint8_t scale, const RegionTarget& target) {
    if (bmp->prefetch && !bmp->image.empty()) {
      return zolbmp_getRegionScaled(bmp.get(), &rect, scale, target.mode, target.pixels, target.stride);
    }
    UTIL_RECT inFile = rect;
    // Rows of a bottom-up file count from the picture's bottom, so the region is mirrored: at a
    // reduced height of 100, 20 rows from y = 10 start at file row 100 - 20 - 10 = 70.
    if (!bmp->topDown) inFile.y = reducedSide(bmp->size.height, scale) - rect.height - rect.y;
    const ZOLERROR result = bmp::streamRegion(crt.get(), *bmp, inFile, scale, target);
    // A region that lies before the cut does not make the picture whole, and one that failed, which its caller
    // learns, tells nothing of the picture: the next region may well succeed.
    if (isUsable(result) && decodeResult != ZOLERR_ENDED_EARLY) decodeResult = result;
    // A usable but imperfect result counts as success here; decodeResult keeps the detail.
    return isUsable(result) ? ZOLERR_OK : result;
  }
};

}  // namespace

const QXINTERFACEID BMP_DECODER_IID = "BMP_DECODER_IID";
const QXDECODERFACTORY_INTERFACE bmpFactoryInterface = StillTables<BmpAdapter>::factory();

ZOLERROR qxbmp_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&bmpFactoryInterface, 0, factory);
}
