// What the baseline and the progressive sequential decoder share: the band, and its way to the owner.
#pragma once

#include "fotoquel/jpeg/sequential.h"
#include "jpeg/base_decoder.h"
#include "jpeg/header/header_parts.h"

namespace fotoquel {

struct BandDecoder : ZOLJPEG_BASEDECODER {
  OwnedHeader ownHeader;  ///< Empty when the header is someone else's.
  QXSTREAM* stream = nullptr;
  Owned<ZOLSCANLINE, zolscanline_destroy> band;  ///< Empty while no scale is set.
  ZOLJPEG_COLORTYPE colorType = 0;
  uint32_t scale = 0;
  uint32_t mcuRowsPerBand = 0;
};

/// Replaces the band by one for this scale, or by none.
ZOLERROR createBand(BandDecoder& decoder, uint32_t scale);

/// Hands the band to the owner as Y, Cb and Cr, and moves it down.
ZOLERROR seqdecCallScanlineFunction(BandDecoder& decoder, const ZOLSCANPROC& owner);

}  // namespace fotoquel
