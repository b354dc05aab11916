// Walking the output blocks that cover a rectangle.
#include "foundation/cpp_helpers/rect.h"
#include "jpeg/random_access/drawing_on_the_way.h"
#include "jpeg/random_access/output.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

/// What a request asks of one output block. All rectangles are in pixels of the scaled picture.
struct Piece {
  // Its column and row count MCUs of the full picture, so they are multiples of the scale.
  OutputBlock block;
  // All that the block covers, which may run past the picture's right and bottom edges.
  UTIL_RECT whole;
  // The part of `whole` that lies in both the request and the picture.
  UTIL_RECT wanted;
  UTIL_POINT origin;  ///< What the target's top left pixel shows.
};

// Fetches the block's samples through the cache and converts them. The converter must match the
// entry, because chroma kept at full size is laid out differently. A whole block is written,
// whatever part of it is wanted.
ZOLERROR voskel_decodeMcuScaled(VOSKEL_DECODER& decoder, uint8_t* pixels, int32_t stride, const OutputBlock& block) {
  uint8_t* samples = nullptr;
  ZOL_TRY(cachedSamples(decoder, block, samples));
  (hasFullChroma(decoder, block.scale) ? decoder.convertFullChroma : decoder.convert)(samples, pixels, stride,
                                                                                      &decoder);
  return ZOLERR_OK;
}

ZOLERROR drawInterleaved(VOSKEL_DECODER& decoder, const Piece& piece, const QXBITMAP& target) {
  const auto scanline = static_cast<int32_t>(target.planes[0].scanline);
  // The offsets are widened before they are multiplied, so that a large bitmap does not overflow
  // 32 bits.
  uint8_t* dest = target.planes[0].data + ptrdiff_t{piece.wanted.y - piece.origin.y} * scanline +
                  ptrdiff_t{piece.wanted.x - piece.origin.x} * kWorkingPixelBytes;
  // Only a block wanted in full can be converted in place, since otherwise the converter would
  // write beyond the wanted part.
  if (piece.wanted == piece.whole) return voskel_decodeMcuScaled(decoder, dest, scanline, piece.block);

  uint8_t pixels[McuLayout::kMaxSide * McuLayout::kMaxSide * kWorkingPixelBytes];
  const int stride = piece.whole.width * kWorkingPixelBytes;
  ZOL_TRY(voskel_decodeMcuScaled(decoder, pixels, stride, piece.block));
  // Skips what lies above and to the left of the wanted part. If a block starts at x = 16 and the
  // request at x = 20, copying starts 4 pixels into each row.
  const uint8_t* source =
      pixels + (piece.wanted.y - piece.whole.y) * stride + (piece.wanted.x - piece.whole.x) * kWorkingPixelBytes;
  for (ptrdiff_t y = 0; y < piece.wanted.height; ++y) {
    std::copy_n(source + y * stride, piece.wanted.width * kWorkingPixelBytes, dest + y * scanline);
  }
  return ZOLERR_OK;
}

// The size is left at zero, so the view only gives addresses; whoever needs a size crops it.
Plane<uint8_t> viewOf(const QXBITMAP& bitmap, size_t plane) {
  return {bitmap.planes[plane].data, 0, 0, static_cast<ptrdiff_t>(bitmap.planes[plane].scanline)};
}

/// Each chroma sample of the target takes that of the left of its two pixels, or of the right one at the picture's
/// edge.
void copyToYuv422P(const SamplePlanes& block, const Piece& piece, const QXBITMAP& target) {
  const UTIL_RECT& wanted = piece.wanted;
  const int left = wanted.x - piece.origin.x;
  // A pair that starts in the block to the left is written by that block, so the first pair is
  // rounded up. With the origin at 5, a block at 16 starts in target column 11 and writes from
  // pair 6 on. At the picture's left edge there is no such block, and the pair is taken here.
  const int firstPair = wanted.x == 0 ? left / 2 : divideUp(left, 2);
  const int endPair = divideUp(left + wanted.width, 2);
  for (int y = wanted.y; y < wanted.y + wanted.height; ++y) {
    const int row = y - piece.whole.y;
    std::copy_n(&block[0].at(wanted.x - piece.whole.x, row), wanted.width,
                &viewOf(target, 0).at(left, y - piece.origin.y));
    for (size_t c = 1; c < block.size(); ++c) {
      // Scales the row to the height of the chroma plane: with 8 chroma rows for 16 of luma, row 5
      // reads chroma row 2.
      const uint8_t* source = block[c].row(row * block[c].height / piece.whole.height);
      uint8_t* dest = viewOf(target, c).row(y - piece.origin.y);
      for (int pair = firstPair; pair < endPair; ++pair) {
        // Finds the pair's left pixel within the block and halves it. With the origin at 5 and the
        // block at 16, pair 6 starts at pixel 17, which is 1 in the block and so chroma sample 0.
        // The maximum serves a pair whose left pixel lies before the picture.
        dest[pair] = source[std::max(piece.origin.x + 2 * pair - piece.whole.x, 0) / 2];
      }
    }
  }
}

/// Decodes straight into the target. The chroma of 4:2:0 lands on every second row, and is then doubled.
ZOLERROR decodeIntoYuv422P(VOSKEL_DECODER& decoder, const Piece& piece, const QXBITMAP& target) {
  const bool halfHeight = decoder.layout.spacing == ORBA_COLORSPACING_YUV420;
  const UTIL_POINT at{piece.whole.x - piece.origin.x, piece.whole.y - piece.origin.y};
  SamplePlanes planes{viewOf(target, 0).crop({at.x, at.y, piece.whole.width, piece.whole.height})};
  for (size_t c = 1; c < planes.size(); ++c) {
    planes[c] = viewOf(target, c).crop({at.x / 2, at.y, ZOLJPEG_BLOCK_SIDE, ZOLJPEG_BLOCK_SIDE});
    // Twice the stride puts chroma row 3 into target row 6 and leaves row 7 free for its copy.
    if (halfHeight) planes[c].stride *= 2;
  }
  ZOL_TRY(voskel_decodeMcuPlanar(decoder, piece.block, planes));
  for (size_t c = 1; halfHeight && c < planes.size(); ++c) {
    for (int y = 0; y < planes[c].height; ++y) {
      // Half the doubled stride is one row of the target, so each chroma row is repeated in the
      // row just below it.
      std::copy_n(planes[c].row(y), planes[c].width, planes[c].row(y) + planes[c].stride / 2);
    }
  }
  return ZOLERR_OK;
}

// Samples already in the cache are copied from there. Otherwise a whole block is decoded straight
// into the target if it can be, and a partial one goes through the cache.
ZOLERROR drawYuv422P(VOSKEL_DECODER& decoder, const Piece& piece, const QXBITMAP& target) {
  uint8_t* samples = decoder.cache->find(firstMcuOf(decoder, piece.block), piece.block.scale);
  if (samples == nullptr) {
    // An odd origin would start the block on the right pixel of a pair, where its chroma columns
    // no longer match those of the target.
    if (piece.wanted == piece.whole && piece.origin.x % 2 == 0) return decodeIntoYuv422P(decoder, piece, target);
    ZOL_TRY(cachedSamples(decoder, piece.block, samples));
  }
  copyToYuv422P(planesOf(decoder.layout, samples), piece, target);
  return ZOLERR_OK;
}

UTIL_RECT boundsAt(const VOSKEL_DECODER& decoder, uint32_t scale) {
  // A last partial pixel counts as a whole one: a width of 1001 at scale 2 becomes 501.
  return {0, 0, static_cast<int32_t>(divideUp<uint32_t>(decoder.header->width, scale)),
          static_cast<int32_t>(divideUp<uint32_t>(decoder.header->height, scale))};
}

// Walks the blocks that touch the request, row by row, and has `kDraw` draw the wanted part of
// each. The parts of `rect` outside the picture are left untouched in the target, and an empty
// overlap succeeds without drawing.
template <auto kDraw>
ZOLERROR drawRegion(VOSKEL_DECODER& decoder, const UTIL_RECT& rect, uint32_t scale, const QXBITMAP& target) {
  const UTIL_RECT inside = intersection(rect, boundsAt(decoder, scale));
  if (isEmpty(inside)) return ZOLERR_OK;
  const int width = decoder.layout.width;
  const int height = decoder.layout.height;
  const int right = inside.x + inside.width;
  const int bottom = inside.y + inside.height;
  // At full size a render asks for the MCUs of the scan in their order, and those of a few rows at once.
  if (kDraw == drawInterleaved && scale == 1) {
    const auto lastRow = static_cast<uint32_t>((bottom - 1) / height);
    const auto lastColumn = static_cast<uint32_t>((right - 1) / width);
    // One past the last MCU that the request touches, counted in scan order. With 40 MCUs in a
    // row, a request ending in row 1, column 39 gives 80.
    ZOL_TRY(drawAheadIntoCache(decoder, lastRow * decoder.mcusPerRow + lastColumn + 1));
  }
  for (int row = inside.y / height; row * height < bottom; ++row) {
    for (int column = inside.x / width; column * width < right; ++column) {
      const UTIL_RECT whole{column * width, row * height, width, height};
      const int x = std::max(whole.x, inside.x);
      const int y = std::max(whole.y, inside.y);
      // Clips the block to the request. With blocks 16 wide, a request from x = 20 to 50 takes 12
      // pixels of column 1, 16 of column 2 and 2 of column 3.
      const UTIL_RECT wanted{x, y, std::min(whole.x + width, right) - x, std::min(whole.y + height, bottom) - y};
      // The origin is that of the unclipped request, so that pixels keep their place when it
      // begins outside the picture. Column 3 at scale 2 starts at MCU column 6.
      ZOL_TRY(kDraw(decoder, {{column * scale, row * scale, scale}, whole, wanted, {rect.x, rect.y}}, target));
    }
  }
  return ZOLERR_OK;
}

constexpr auto voskel_getRegionInterleaved = drawRegion<drawInterleaved>;
constexpr auto voskel_getRegionYuv422P = drawRegion<drawYuv422P>;

ZOLERROR checkRequest(const VOSKEL_DECODER* decoder, const void* target, uint32_t scale) {
  // Below the first sampled scale only powers of two will do, which also refuses 0; from there on,
  // only its multiples.
  const bool isScale = scale < kFirstSampledScale ? std::has_single_bit(scale) : scale % kFirstSampledScale == 0;
  if (decoder == nullptr || target == nullptr || !isScale) return ZOLERR_BAD_ARGUMENT;
  if (!decoder->answersRequests()) return ZOLERR_WRONG_STATE;
  return decoder->cache ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

/// A request that records the index holds the stream only while it runs.
class RequestScope {
 public:
  explicit RequestScope(VOSKEL_DECODER& decoder) : decoder_(decoder) {}
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;
  // Runs on every way out of a request, failures included, so the stream is free between requests.
  ~RequestScope() { pauseRecording(decoder_); }

 private:
  VOSKEL_DECODER& decoder_;
};

}  // namespace

ZOLERROR voskel_getRegionScaledClipped(VOSKEL_DECODER* decoder, const UTIL_RECT* rect, uint32_t scale,
                                       const QXBITMAP* target) {
  ZOL_TRY(checkRequest(decoder, target, scale));
  if (rect == nullptr) return ZOLERR_BAD_ARGUMENT;
  const RequestScope request(*decoder);
  // The change outlasts the request: later ones start from this colour mode. It has to come before
  // the choice below, which goes by whether there is an interleaved converter.
  if (target->colorMode != decoder->targetMode) ZOL_TRY(setupColorConversionFunctions(*decoder, target->colorMode));
  // The interleaved drawing narrows the scanline to 32 signed bits, so a longer one is refused
  // here.
  if (target->width < rect->width || target->height < rect->height || target->planes[0].scanline > INT32_MAX ||
      !qxbitmaputil_isValidBitmap(target)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  return (decoder->convert != nullptr ? voskel_getRegionInterleaved : voskel_getRegionYuv422P)(*decoder, *rect, scale,
                                                                                               *target);
}

ZOLERROR voskel_getRegionScaled(VOSKEL_DECODER* decoder, uint8_t* pixels, const UTIL_RECT* rect, uint32_t scale) {
  ZOL_TRY(checkRequest(decoder, pixels, scale));
  if (decoder->convert == nullptr) return ZOLERR_STEP_COLORMODE;
  // Nothing tells how large the caller's buffer is, so the rectangle must lie wholly within the
  // scaled picture instead of being clipped.
  if (rect == nullptr || isEmpty(*rect) || intersection(*rect, boundsAt(*decoder, scale)) != *rect) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // The rows are packed, with no padding between them.
  const auto scanline = static_cast<uint32_t>(rect->width * kWorkingPixelBytes);
  const RequestScope request(*decoder);
  return voskel_getRegionInterleaved(*decoder, *rect, scale,
                                     {decoder->targetMode, rect->width, rect->height, {{scanline, pixels}}});
}

ZOLERROR voskel_getMcuBlockScaled(VOSKEL_DECODER* decoder, uint8_t* pixels, ptrdiff_t stride, uint32_t mcu,
                                  uint32_t scale) {
  scale = static_cast<uint8_t>(scale);
  ZOL_TRY(checkRequest(decoder, pixels, scale));
  if (decoder->convert == nullptr) return ZOLERR_STEP_COLORMODE;
  if (!std::in_range<int32_t>(stride)) return ZOLERR_BAD_ARGUMENT;
  if (mcu >= decoder->mcuCount()) return ZOLERR_CORRUPT_DATA;
  const RequestScope request(*decoder);
  // MCUs are numbered row by row: with 40 in a row, number 85 is column 5 of row 2. At a larger
  // scale it names the top left MCU of the block. The buffer must hold a whole block, even at the
  // picture's edge.
  return voskel_decodeMcuScaled(*decoder, pixels, static_cast<int32_t>(stride),
                                {mcu % decoder->mcusPerRow, mcu / decoder->mcusPerRow, scale});
}
