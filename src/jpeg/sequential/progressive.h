// The context of the progressive sequential decoder.
#pragma once

#include "jpeg/progressive/decoder.h"
#include "jpeg/sequential/band_decoder.h"

struct SEQDEC_JPEG_PROGRESSIVE : fotoquel::BandDecoder {
  fotoquel::JPROG_DECODER scans;
  bool prepared = false;
  uint32_t nextMcuRow = 0;  ///< 0 between passes.
};
