/*
 * Moves a picture between planar YUV 4:2:0 and a layout of 16 by 16 macroblock tiles, in either
 * direction. qxbitmap_convertBitmap compares the sizes and picks the direction from the two colour
 * modes. Both directions share copy, where forEachPiece pairs every eight-byte piece of a row with
 * its place in the tiles.
 */
#include "fotoquel/pixel/macroblock.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr int kMacroblockSide = 16;
constexpr int kPieceBytes = kMacroblockSide / 2;

/// Both planes are made of tiles 16 bytes wide, each stored as two columns of pieces. Calls `visit` with the offset of
/// every piece in the plane's rows and in its tiles.
template <class Visit>
void forEachPiece(ptrdiff_t rowBytes, int rows, int tileRows, Visit visit) {
  // Grows by one piece a visit and is never reset, so a column of pieces is one unbroken stretch.
  // With rows of 32 bytes and 16 tile rows, the piece at x 8, y 0 is at 128 and the next tile
  // starts at 256.
  ptrdiff_t tiled = 0;
  for (int top = 0; top < rows; top += tileRows) {
    for (ptrdiff_t x = 0; x < rowBytes; x += kPieceBytes) {
      for (int y = top; y < top + tileRows; ++y, tiled += kPieceBytes) visit(y * rowBytes + x, tiled);
    }
  }
}

template <bool ToTiles>
ZOLERROR copy(const QXBITMAP* source, const QXBITMAP* target) {
  if (!qxbitmaputil_isValidBitmap(source) || !qxbitmaputil_isValidBitmap(target)) return ZOLERR_BAD_ARGUMENT;
  // forEachPiece walks whole tiles, so partial ones are refused. Rows are addressed by width, not
  // by scanline, and the target must have the source's size.
  if (source->width % kMacroblockSide != 0 || source->height % kMacroblockSide != 0) return ZOLERR_UNSUPPORTED_FORMAT;

  const QXBITMAP_SLOT* planar = (ToTiles ? source : target)->planes;
  const QXBITMAP_SLOT* tiles = (ToTiles ? target : source)->planes;
  const auto move = [](uint8_t* inRows, uint8_t* inTiles, size_t count) {
    std::memcpy(ToTiles ? inTiles : inRows, ToTiles ? inRows : inTiles, count);
  };
  forEachPiece(source->width, source->height, kMacroblockSide, [=](ptrdiff_t inRows, ptrdiff_t inTiles) {
    move(planar[0].data + inRows, tiles[0].data + inTiles, kPieceBytes);
  });
  forEachPiece(source->width, source->height / 2, kMacroblockSide / 2, [=](ptrdiff_t inRows, ptrdiff_t inTiles) {
    // Chroma tiles alternate between planes 1 and 2. With width 32, inRows 40 and i 3 the partner
    // is byte 21 of plane 2: row 1 of 16 bytes, column 5.
    for (int i = 0; i < kPieceBytes; ++i)
      move(planar[1 + i % 2].data + (inRows + i) / 2, tiles[1].data + inTiles + i, 1);
  });
  return ZOLERR_OK;
}

}  // namespace

ZOLERROR CopyBitmap_yuv420p_to_yuv420mb(const QXBITMAP* source, const QXBITMAP* target) {
  return copy<true>(source, target);
}

ZOLERROR CopyBitmap_yuv420mb_to_yuv420p(const QXBITMAP* source, const QXBITMAP* target) {
  return copy<false>(source, target);
}

// Two bitmaps of the same mode get ZOLERR_BAD_COLORMODE, not a plain copy.
ZOLERROR qxbitmap_convertBitmap(const QXBITMAP* source, const QXBITMAP* target) {
  if (source == nullptr || target == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (source->width != target->width || source->height != target->height) return ZOLERR_BAD_ARGUMENT;
  if (source->colorMode == UTIL_COLORMODE_YUV420MB && target->colorMode == UTIL_COLORMODE_YUV420P) {
    return CopyBitmap_yuv420mb_to_yuv420p(source, target);
  }
  if (source->colorMode == UTIL_COLORMODE_YUV420P && target->colorMode == UTIL_COLORMODE_YUV420MB) {
    return CopyBitmap_yuv420p_to_yuv420mb(source, target);
  }
  return ZOLERR_BAD_COLORMODE;
}
