// The context of the baseline sequential decoder.
#pragma once

#include "jpeg/sequential/band_decoder.h"

struct SEQDEC_JPEG_BASELINE : fotoquel::BandDecoder {
  static constexpr uint32_t kTagSize = sizeof(uint16_t);

  /// What the component records were made for. The header changes with each reinitialisation, failed ones included.
  ORBA_COLORSPACING colorSpacing = 0;

  INPUTSTREAM reader{};
  uint32_t startBitOffset = 0;  ///< From the start of the scan.
  uint32_t mcusToDecode = 0;
  uint32_t restartInterval = 0;
  uint32_t restartCounter = 0;  ///< MCUs since the last marker.

  std::array<uint8_t*, ZOLJPEG_MAX_MCU_BLOCKS> destinations{};  ///< Of the blocks of the next MCU.
  ZOLSEQDEC_MCUFUNCTION* decodeMcu = nullptr;
  ZOLERROR streamResult = ZOLERR_OK;  ///< Why decodeMcu gave up, unless the data ran out.

  ZOLSEQDEC_JPEGSETTINGS settings{};
  std::span<const uint8_t> unreadTags;
  fotoquel::OwnedArray<uint8_t> recording;  ///< Room for all tags; empty when none are recorded.
  uint32_t recordedBytes = 0;
};
