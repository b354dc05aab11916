// The TIFF decoder's state.
#pragma once

#include <optional>

#include "codec/framework/raster.h"
#include "fotoquel/codec/tiff.h"

namespace fotoquel::tiff {

enum Compression : uint32_t { kUncompressed = 1, kPackBits = 32773 };
enum Photometric : uint32_t { kWhiteIsZero, kBlackIsZero, kRgb, kPalette };

inline constexpr uint32_t kChunky = 1;
inline constexpr uint32_t kMaxSamples = 4;
/// The RowsPerStrip of a file that leaves it out: 2^32 - 1, so that its one strip holds every row.
inline constexpr uint32_t kAllRows = UINT32_MAX;

}  // namespace fotoquel::tiff

struct ZOLTIFF_HEADER {
  // The tags, with the values that hold in their absence.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t compression = fotoquel::tiff::kUncompressed;
  uint32_t photometric = fotoquel::tiff::kWhiteIsZero;
  uint32_t samplesPerPixel = 1;
  uint32_t rowsPerStrip = fotoquel::tiff::kAllRows;
  uint32_t planarConfiguration = fotoquel::tiff::kChunky;
  fotoquel::OwnedArray<uint32_t> bitsPerSample;  ///< Without the tag, 1 for each sample.
  fotoquel::OwnedArray<uint32_t> extraSamples;
  fotoquel::OwnedArray<uint32_t> stripOffsets;
  fotoquel::OwnedArray<uint32_t> stripByteCounts;
  fotoquel::RgbPalette colorMap{};
  uint32_t colorMapSize = 0;

  // What follows from them.
  UTIL_COLORMODE layout = UTIL_COLORMODE_NONE;
  uint32_t bitsPerPixel = 0;
  /// The colours of RGBA8888 pixels come multiplied by their alpha, which decoding divides out.
  bool premultiplied = false;

  UTIL_SIZE size() const { return {static_cast<int32_t>(width), static_cast<int32_t>(height)}; }
  uint64_t rowBytes() const { return fotoquel::packedBytes(size().width, bitsPerPixel); }
};

struct ZOLTIFF_DECODER {
  QXSTREAM* stream;
  fotoquel::Owned<ZOLTIFF_HEADER, zoltiff_freeHeader> header{};
  fotoquel::OwnedArray<uint8_t> image{};
  std::optional<ZOLERROR> decodeResult{};
};

namespace fotoquel::tiff {

/// Checks that the tags describe a picture that can be decoded, and fills in what follows from them.
ZOLERROR completeHeader(ZOLTIFF_HEADER& header);

}  // namespace fotoquel::tiff
