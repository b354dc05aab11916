// Feeding a whole image to an encoder.
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/jpeg/encoder.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

using namespace fotoquel;

namespace {

/// A planar image's chroma goes into the file as it is.
ZOLERROR adoptSampling(QXENCODER* encoder, UTIL_COLORMODE mode) {
  // Other modes leave the encoder's own setting alone. For these two, an encoder that does not
  // answer to the JPEG interface ends the encoding with its error.
  if (mode != UTIL_COLORMODE_YUV422P && mode != UTIL_COLORMODE_YUV420P) return ZOLERR_OK;
  void* jpeg = nullptr;
  ZOL_TRY(qxencoder_interfaceContext(encoder, VOSKEL_ENCODER_IID, &jpeg));
  return voskel_setEncoderColorSpacing(static_cast<VOSKEL_ENCODER*>(jpeg), mode == UTIL_COLORMODE_YUV422P
                                                                               ? ORBA_COLORSPACING_YUV422
                                                                               : ORBA_COLORSPACING_YUV420);
}

// The tile is a view: it keeps the picture's strides and points into its planes, so no pixels are
// copied and the picture must outlive it.
QXBITMAP tileOf(const QXBITMAP& picture, const UTIL_RECT& rect) {
  QXBITMAP tile = picture;
  tile.width = rect.width;
  tile.height = rect.height;
  const UTIL_SUBSAMPLING sampling = util_getSubSampling(picture.colorMode);
  for (uint32_t i = 0, planes = qxbitmap_getPlaneCount(&picture); i < planes; ++i) {
    UTIL_SUBSAMPLING_FACTORS factors{1, 1};
    if (i > 0) util_getSubSamplingFactor(&factors, sampling, i);
    // Chroma planes are smaller, so the corner is scaled for each plane. In a 4:2:0 picture, a
    // tile at row 16 starts at row 16 of the first plane and at row 8 of the chroma planes.
    tile.planes[i].data =
        qxbitmaputil_getPlaneOffsetAt(&picture, i, rect.x / factors.horizontal, rect.y / factors.vertical);
  }
  return tile;
}

}  // namespace

ZOLERROR qxencoder_encodeImage(QXENCODER* encoder, const ZOLIMAGE* image) {
  if (encoder == nullptr || image == nullptr || !util_isValidImage(image)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(adoptSampling(encoder, image->colorMode));

  QXENCODER_TILESPEC spec{.colorMode = image->colorMode};
  ZOL_TRY(qxencoder_negotiateTileSpec(encoder, image->width, image->height, &spec));
  // Tiles are handed over in the image's own mode and nothing here converts them, so an encoder
  // that negotiated another cannot be served.
  if (spec.colorMode != image->colorMode) return ZOLERR_BAD_ARGUMENT;
  QXBITMAP picture;
  ZOL_TRY(qxbitmaputil_initFromImage(image, &picture));
  ZOL_TRY(qxencoder_beginEncoding(encoder, picture.width, picture.height, &spec));
  // Tested after beginEncoding, which gets the spec by pointer and may change it. A limit of 0
  // would make tiles of no size, and the loops below would never advance.
  if (spec.maxWidth < 1 || spec.maxHeight < 1) return ZOLERR_BAD_ARGUMENT;

  for (UTIL_RECT rect{}; rect.y < picture.height; rect.y += rect.height) {
    // The last row of tiles takes what is left: a height of 100 with a limit of 16 gives six rows
    // of 16 and one of 4. The same holds for widths.
    rect.height = std::min(spec.maxHeight, picture.height - rect.y);
    for (rect.x = 0; rect.x < picture.width; rect.x += rect.width) {
      rect.width = std::min(spec.maxWidth, picture.width - rect.x);
      const QXBITMAP tile = tileOf(picture, rect);
      ZOL_TRY(qxencoder_encodeTile(encoder, &tile));
    }
  }
  ZOL_TRY(qxencoder_endEncoding(encoder));
  return ZOLERR_OK;
}
