// The edge-preserving filter: an opening and a closing, tile by tile so that all passes stay in the cache.
#include "analysis/noise_reduction/noise_plane.h"
#include "foundation/simd/cpu.h"

using namespace fotoquel;

namespace {

constexpr int kTileSide = 128;
constexpr int kTileBytes = kTileSide * kTileSide;
static_assert(QXNOISEREDUCTION_WORK_BYTES == 3 * kTileBytes);

struct Minimum {
  uint8_t operator()(uint8_t a, uint8_t b) const { return std::min(a, b); }
};
struct Maximum {
  uint8_t operator()(uint8_t a, uint8_t b) const { return std::max(a, b); }
};

/// Each output is the extreme of the inputs that lie `Offsets` times `Step` bytes further on.
template <class Extreme, int Step, int... Offsets>
void takeExtremes(const uint8_t* in, int count, uint8_t* __restrict out) {
  for (int i = 0; i < count; ++i) {
    uint8_t extreme = in[i];
    ((extreme = Extreme()(extreme, in[i + Offsets * Step])), ...);
    out[i] = extreme;
  }
}

/// A tile on its way through the passes, to and fro between two buffers.
///
/// The tile is one long run of bytes to them. A result lies at the top left corner of its window, so each pass leaves
/// a shorter run, and a window that wraps around the end of a row only spoils columns that nobody reads.
class Passes {
 public:
  Passes(const uint8_t* source, int length, uint8_t* spare, uint8_t* result)
      : in_(source), length_(length), next_(spare), afterNext_(result) {}

  /// Takes an even number of passes, so that the tile ends up in `result`.
  template <class Extreme, int Radius>
  void overSquare() {
    overLine<Extreme, Radius, kTileSide>();
    overLine<Extreme, Radius, 1>();
  }

 private:
  template <class Extreme, int Radius, int Step>
  void overLine() {
    pass<Extreme, Step, 1, 2, 3, 4>();
    // Four windows of five, overlapping by one, make a window of seventeen.
    if constexpr (Radius == QXNOISEREDUCTION_COARSE_RADIUS) pass<Extreme, Step, 4, 8, 12>();
  }

  template <class Extreme, int Step, int... Offsets>
  void pass() {
    length_ -= std::max({Offsets...}) * Step;
    withBestVectors(
        [in = in_, count = length_, out = next_] { takeExtremes<Extreme, Step, Offsets...>(in, count, out); });
    in_ = next_;
    std::swap(next_, afterNext_);
  }

  const uint8_t* in_;
  int length_;
  uint8_t* next_;
  uint8_t* afterNext_;
};

/// Copies the window at (`left`, `top`), repeating the plane's edges where it reaches beyond them.
void loadTile(GrayPlane source, int left, int top, int rows, uint8_t* tile) {
  const int begin = std::max(-left, 0);
  const int end = std::min(source.width - left, kTileSide);
  for (int y = 0; y < rows; ++y, tile += kTileSide) {
    const uint8_t* row = source.row(std::clamp(top + y, 0, source.height - 1));
    std::fill(tile, tile + begin, row[0]);
    std::copy(row + (left + begin), row + (left + end), tile + begin);
    std::fill(tile + end, tile + kTileSide, row[source.width - 1]);
  }
}

void storeMean(const uint8_t* opened, const uint8_t* closed, ptrdiff_t width, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((opened[x] + closed[x] + 1) >> 1);
}

template <int Radius>
void filterTile(GrayPlane source, Plane<uint8_t> dest, const UTIL_RECT& block, uint8_t* work) {
  constexpr int kMargin = 2 * Radius;
  uint8_t* const spare = work;
  uint8_t* const opened = work + kTileBytes;
  uint8_t* const tile = work + 2 * kTileBytes;
  const int rows = block.height + 2 * kMargin;
  loadTile(source, block.x - kMargin, block.y - kMargin, rows, tile);

  Passes opening(tile, rows * kTileSide, spare, opened);
  opening.overSquare<Minimum, Radius>();
  opening.overSquare<Maximum, Radius>();
  Passes closing(tile, rows * kTileSide, spare, tile);
  closing.overSquare<Maximum, Radius>();
  closing.overSquare<Minimum, Radius>();

  withBestVectors([=, out = dest.crop(block)] {
    for (int y = 0; y < out.height; ++y) storeMean(opened + y * kTileSide, tile + y * kTileSide, out.width, out.row(y));
  });
}

template <int Radius>
void filterPlane(GrayPlane source, Plane<uint8_t> dest, uint8_t* work) {
  constexpr int kStep = kTileSide - 4 * Radius;
  for (int y = 0; y < source.height; y += kStep) {
    for (int x = 0; x < source.width; x += kStep) {
      filterTile<Radius>(source, dest, {x, y, std::min(kStep, source.width - x), std::min(kStep, source.height - y)},
                         work);
    }
  }
}

}  // namespace

ZOLERROR filter(const QXNOISEREDUCTION_PLANE* source, const QXNOISEREDUCTION_PLANE* dest, uint8_t* work,
                uint32_t radius) {
  if (radius == QXNOISEREDUCTION_FINE_RADIUS) {
    filterPlane<QXNOISEREDUCTION_FINE_RADIUS>(planeOf(*source), planeOf(*dest), work);
  } else if (radius == QXNOISEREDUCTION_COARSE_RADIUS) {
    filterPlane<QXNOISEREDUCTION_COARSE_RADIUS>(planeOf(*source), planeOf(*dest), work);
  } else {
    return ZOLERR_BAD_ARGUMENT;
  }
  return ZOLERR_OK;
}
