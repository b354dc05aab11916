// Decoding a progressive picture MCU row by MCU row.
//
// The coded data of all scans is read into memory, and each scan gets a reader of its own. A row of coefficients is
// complete once every scan has passed over it, so those of the whole picture are never held.
#pragma once

#include "fotoquel/foundation/bitmap.h"
#include "foundation/cpp_helpers/list.h"
#include "jpeg/base_decoder.h"
#include "jpeg/header/segments.h"

namespace fotoquel {

/// The quantised coefficients of a block, in zigzag order.
struct ProgressiveBlock {
  std::array<int16_t, ZOLJPEG_BLOCK_SIZE> coefficients;
  uint64_t nonZeroAc;  ///< A bit for each position.
};

struct JPROG_SCAN {
  ScanHeader header{};
  /// By scan component: the DC decoder in a DC scan, else the AC decoder. NULL when the file lacks that table.
  std::array<const HUFFMAN_DECODER*, ZOLJPEG_MAX_COMPONENTS> decoders{};
  uint16_t restartInterval = 0;
  OwnedArray<uint8_t> data;
  uint32_t size = 0;  ///< The used part of `data`, which ends where the file or the coded data does.

  // How far the current pass has come.
  INPUTSTREAM reader{};
  std::array<int16_t, ZOLJPEG_MAX_COMPONENTS> dcPredictors{};
  uint32_t endOfBandRun = 0;
  uint32_t restartCountdown = 0;

  bool isDc() const { return header.spectralStart == 0; }
  bool isRefinement() const { return header.approximationHigh != 0; }
};

/// Exists while the scans are being read.
struct ScanParser {
  ScanSegments segments;
  /// By class and identifier, the decoders of the tables in force that some scan has used.
  std::array<std::array<const HUFFMAN_DECODER*, ZOLJPEG_MAX_TABLES>, 2> decoders{};
  ZOLJPEG_HUFFMANTABLES tables{};  ///< Those defined between scans. They take the place of the header's.
  bool inScanData = false;

  ~ScanParser() { releaseHuffmanTables(tables); }
};

struct JPROG_DECODER {
  /// The blocks of one component in an MCU row, in the order of a baseline scan.
  struct Row {
    OwnedArray<ProgressiveBlock> blocks;
    uint32_t blocksPerRow = 0;  ///< With `blockRows`, the blocks that the picture touches. The rest only fill MCUs.
    uint32_t blockRows = 0;
  };

  Owned<ScanParser> parser;
  List<JPROG_SCAN> scans;
  List<OwnedHuffmanDecoder> huffmanDecoders;
  bool cutShort = false;  ///< The file has no end-of-image marker.
  bool ranOut = false;    ///< Some scan has ended before its last block, at the end of the file or at a marker.
  std::array<Row, ZOLJPEG_MAX_COMPONENTS> rows;

  /// Whether the picture lacks data that the file should have held.
  bool isIncomplete() const { return cutShort || ranOut; }
};

/// Reads on to the end of the next scan header. The first call seeks to the end of the frame header.
/// @return ZOLERR_OK while more follows, then ZOLERR_FINISHED, also for a file that is cut short, even before its
///         first scan, or has a corrupt segment after its first scan header. Any error but ZOLERR_NEED_MORE_DATA drops
///         what was read.
ZOLERROR jprog_parseImage(JPROG_DECODER& decoder, ZOLJPEG_HEADER& header, QXSTREAM* stream);

/// Makes room for a row and fills the component records of `owner`, whose geometry must be there.
/// @return ZOLERR_CORRUPT_DATA when a file that is not cut short has no scan, or a table is missing.
ZOLERROR jprog_initialiseDecoder(JPROG_DECODER& decoder, ZOLJPEG_BASEDECODER& owner);

/// Rewinds all scans for a new pass.
void jprog_reInitialiseDecoder(JPROG_DECODER& decoder);

/// Decodes the coefficients that a scale needs. A pass takes the rows in order, at one scale.
ZOLERROR jprog_decodeMcuRow(JPROG_DECODER& decoder, uint32_t mcuRow, uint32_t scale, const ZOLJPEG_BASEDECODER& owner);

/// Draws the row decoded last as one of the band's MCU rows.
void jprog_doIdct(const JPROG_DECODER& decoder, const ZOLJPEG_BASEDECODER& owner, const QXBITMAP& band, uint32_t scale,
                  uint32_t rowInBand);

}  // namespace fotoquel
