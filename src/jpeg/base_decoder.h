// What every JPEG decoder derives from a header before it reads coded data.
#pragma once

#include "fotoquel/jpeg/header.h"
#include "jpeg/entropy/huffman_table.h"

/// The decoders derive from this. It does not own the header.
struct ZOLJPEG_BASEDECODER {
  ZOLJPEG_HEADER* header = nullptr;

  // By table identifier.
  std::array<fotoquel::OwnedHuffmanDecoder, ZOLJPEG_MAX_TABLES> dcDecoders;
  std::array<fotoquel::OwnedHuffmanDecoder, ZOLJPEG_MAX_TABLES> acDecoders;

  std::array<uint8_t, ZOLJPEG_MAX_MCU_BLOCKS> blockComponents{};  ///< Of each block of an MCU, in scan order.
  uint32_t mcusPerRow = 0;
  uint32_t mcuRows = 0;
  uint32_t mcuWidth = 0;
  uint32_t mcuHeight = 0;
  uint32_t blocksPerMcu = 0;

  // By frame component.
  std::array<uint8_t, ZOLJPEG_MAX_COMPONENTS> horizontalFactors{};
  std::array<uint8_t, ZOLJPEG_MAX_COMPONENTS> verticalFactors{};
  std::array<ZOLJPEG_COMPONENT, ZOLJPEG_MAX_COMPONENTS> components{};

  uint32_t mcuCount() const { return mcusPerRow * mcuRows; }

  void resetPredictors() {
    for (ZOLJPEG_COMPONENT& component : components) component.dcPredictor = ZOLJPEG_DC_OFFSET;
  }
};

namespace fotoquel {

/// Fills in the geometry.
/// @return ZOLERR_UNSUPPORTED_FORMAT for more than 16 blocks in an MCU, with all but `blockComponents` filled in.
ZOLERROR seqdec_jpeg_baseline_init(ZOLJPEG_BASEDECODER& decoder);

/// Builds the missing decoders of the Huffman tables that the components select.
/// @return ZOLERR_CORRUPT_DATA when the header lacks one.
ZOLERROR seqdec_jpeg_huffman_init(ZOLJPEG_BASEDECODER& decoder);

/// Fills the component records from the geometry, the decoders that there are and the quantisation tables.
/// @return ZOLERR_CORRUPT_DATA when the header lacks one of those.
ZOLERROR seqdec_jpeg_context_init(ZOLJPEG_BASEDECODER& decoder, INPUTSTREAM* reader);

/// Builds the skip tables of the component records' AC decoders.
ZOLERROR seqdec_jpeg_skip_init(ZOLJPEG_BASEDECODER& decoder);

}  // namespace fotoquel
