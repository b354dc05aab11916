#include "jpeg/progressive/decoder.h"

#include "foundation/simd/cpu.h"
#include "jpeg/progressive/block_passes.h"

namespace fotoquel {
namespace {

/// The last zigzag position at which a scan may start to be decoded at this scale.
uint32_t lastStartFor(const JPROG_DECODER& decoder, uint32_t scale) {
  constexpr std::array<uint32_t, 4> kNeededByScale{ZOLJPEG_BLOCK_SIZE - 1, kHalfSizeCoefficients, 3, 0};
  // A refinement can only be followed with all that came before in its band, so the choice grows until it is closed.
  uint32_t last = 0;
  for (uint32_t reach = kNeededByScale[std::countr_zero(scale)];; reach = last) {
    for (const JPROG_SCAN& scan : decoder.scans) {
      if (scan.header.spectralStart <= reach) last = std::max<uint32_t>(last, scan.header.spectralEnd);
    }
    if (last <= reach) return last;
  }
}

/// One scan's pass over one MCU row.
class RowPass {
 public:
  RowPass(JPROG_DECODER& decoder, JPROG_SCAN& scan, const ZOLJPEG_BASEDECODER& owner)
      : decoder_(decoder), scan_(scan), owner_(owner) {
    for (uint32_t i = 0; i < scan.header.componentCount; ++i) {
      components_[i] = getComponentIndex(owner.header, scan.header.components[i].id);
    }
  }

  /// False when the data is corrupt or has run out.
  bool run(uint32_t mcuRow) {
    if (inputStreamCheckOverflow(&scan_.reader) != 0) return false;
    return scan_.header.componentCount == 1 ? runAlone(mcuRow) : scan_.isDc() && runInterleaved();
  }

 private:
  /// A scan of one component goes block row by block row, and leaves out the blocks that only fill MCUs.
  bool runAlone(uint32_t mcuRow) {
    const uint32_t c = components_[0];
    const JPROG_DECODER::Row& row = decoder_.rows[c];
    const uint32_t across = owner_.horizontalFactors[c];
    const uint32_t down = owner_.verticalFactors[c];
    const int acrossShift = std::countr_zero(across);
    for (uint32_t v = 0; v < down && mcuRow * down + v < row.blockRows; ++v) {
      for (uint32_t x = 0; x < row.blocksPerRow; ++x) {
        ProgressiveBlock& block = row.blocks[(((x >> acrossShift) * down + v) << acrossShift) + (x & (across - 1))];
        if (!decodeBlock(0, block)) return false;
        countDownToRestart();
      }
    }
    return true;
  }

  bool runInterleaved() {
    for (uint32_t mcu = 0; mcu < owner_.mcusPerRow; ++mcu) {
      for (uint32_t i = 0; i < scan_.header.componentCount; ++i) {
        const uint32_t count = owner_.components[components_[i]].blocksPerMcu;
        for (ProgressiveBlock& block : decoder_.rows[components_[i]].blocks.span().subspan(mcu * count, count)) {
          if (!decodeBlock(i, block)) return false;
        }
      }
      countDownToRestart();
    }
    return true;
  }

  bool decodeBlock(uint32_t scanComponent, ProgressiveBlock& block) {
    BitReader bits(scan_.reader);
    bool valid = true;
    if (!scan_.isDc()) {
      valid = scan_.isRefinement() ? refineAc(bits, scan_, block) : decodeFirstAc(bits, scan_, block);
    } else if (scan_.isRefinement()) {
      refineDc(bits, scan_, block);
    } else {
      decodeFirstDc(bits, scan_, *scan_.decoders[scanComponent], scan_.dcPredictors[scanComponent], block);
    }
    return !bits.overran() && valid;
  }

  void countDownToRestart() {
    if (scan_.restartInterval == 0 || --scan_.restartCountdown != 0) return;
    skipRestartMarker(scan_.reader);
    scan_.dcPredictors = {};
    scan_.endOfBandRun = 0;
    scan_.restartCountdown = scan_.restartInterval;
  }

  JPROG_DECODER& decoder_;
  JPROG_SCAN& scan_;
  const ZOLJPEG_BASEDECODER& owner_;
  std::array<uint32_t, ZOLJPEG_MAX_COMPONENTS> components_{};  ///< Of the frame, by scan component.
};

bool hasItsTables(const JPROG_SCAN& scan) {
  return (scan.isDc() && scan.isRefinement()) ||
         std::ranges::count(std::span(scan.decoders).first(scan.header.componentCount), nullptr) == 0;
}

}  // namespace

ZOLERROR jprog_initialiseDecoder(JPROG_DECODER& decoder, ZOLJPEG_BASEDECODER& owner) {
  // A file cut before its first scan is a picture of no coded data.
  const bool hasPicture = !decoder.scans.empty() || decoder.cutShort;
  if (!hasPicture || !std::ranges::all_of(decoder.scans, hasItsTables)) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(seqdec_jpeg_context_init(owner, nullptr));
  const ZOLJPEG_HEADER& header = *owner.header;
  for (uint32_t c = 0; c < header.componentCount; ++c) {
    JPROG_DECODER::Row& row = decoder.rows[c];
    row.blocksPerRow = divideUp<uint32_t>(header.width, owner.mcuWidth / owner.horizontalFactors[c]);
    row.blockRows = divideUp<uint32_t>(header.height, owner.mcuHeight / owner.verticalFactors[c]);
    ZOL_TRY(row.blocks.allocate(sizeProduct(owner.mcusPerRow, owner.components[c].blocksPerMcu)));
  }
  jprog_reInitialiseDecoder(decoder);
  return ZOLERR_OK;
}

void jprog_reInitialiseDecoder(JPROG_DECODER& decoder) {
  for (JPROG_SCAN& scan : decoder.scans) {
    inputStreamInit(&scan.reader, true);
    inputStreamSetBuffer(&scan.reader, scan.data.data(), scan.size);
    scan.dcPredictors = {};
    scan.endOfBandRun = 0;
    scan.restartCountdown = scan.restartInterval;
  }
}

ZOLERROR jprog_decodeMcuRow(JPROG_DECODER& decoder, uint32_t mcuRow, uint32_t scale, const ZOLJPEG_BASEDECODER& owner) {
  for (const JPROG_DECODER::Row& row : decoder.rows) {
    if (!row.blocks.empty()) std::memset(row.blocks.data(), 0, row.blocks.span().size_bytes());
  }
  const uint32_t lastStart = lastStartFor(decoder, scale);
  for (JPROG_SCAN& scan : decoder.scans) {
    if (scan.header.spectralStart > lastStart) continue;
    const bool decoded = withBestVectors([&] { return RowPass(decoder, scan, owner).run(mcuRow); });
    if (decoded) continue;
    // A scan that runs out leaves the rest of its blocks as they are, as a cut file does.
    if (inputStreamCheckOverflow(&scan.reader) == 0) return ZOLERR_CORRUPT_DATA;
    decoder.ranOut = true;
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel
