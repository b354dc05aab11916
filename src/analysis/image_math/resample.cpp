/*
 * Halves and doubles images of interleaved byte pixels. Halving filters around every second source
 * pixel and copies the outermost columns; its inner rows go through `scratch`, while the first and
 * last are filtered across only. Doubling takes each output row from a RowPair of source rows and
 * needs no scratch, so it can also run inside one buffer, provided rows and pixels are written in
 * the right order.
 */
#include "analysis/image_math/resample.h"

#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

// Adding 2 before the shift rounds to nearest, halves up: 1, 2, 2 gives 9 >> 2 = 2.
constexpr uint8_t smooth(uint8_t before, uint8_t centre, uint8_t after) {
  return static_cast<uint8_t>((before + 2 * centre + after + 2) >> 2);
}

// Rounds down, unlike smooth(): 1 and 2 give 1.
constexpr uint8_t mean(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) >> 1); }

template <int Channels>
void downscaleAcross(const uint8_t* row, ptrdiff_t width, uint8_t* __restrict out) {
  // A width of 5 takes source columns 0, 2 and 4; a width of 6 takes 0, 2, 4 and 5. The last is
  // copied apart because an even width has no column 2 * last.
  const ptrdiff_t last = width / 2;
  std::copy_n(row, Channels, out);
  for (ptrdiff_t x = 1; x < last; ++x) {
    const uint8_t* centre = row + 2 * x * Channels;
    for (int c = 0; c < Channels; ++c) {
      out[x * Channels + c] = smooth(centre[c - Channels], centre[c], centre[c + Channels]);
    }
  }
  std::copy_n(row + (width - 1) * Channels, Channels, out + last * Channels);
}

/// Of the rows a `stride` above and below `centre`.
void downscaleDown(const uint8_t* centre, ptrdiff_t stride, ptrdiff_t bytes, uint8_t* __restrict out) {
  for (ptrdiff_t i = 0; i < bytes; ++i) out[i] = smooth(centre[i - stride], centre[i], centre[i + stride]);
}

/// Each pass rounds, so their order shows: grey goes down first, colour across first.
template <int Channels>
void downscaleInnerRow(const uint8_t* centre, ptrdiff_t stride, int width, uint8_t* scratch, uint8_t* out) {
  if constexpr (Channels == 1) {
    downscaleDown(centre, stride, width, scratch);
    downscaleAcross<Channels>(scratch, width, out);
  } else {
    const ptrdiff_t bytes = ptrdiff_t{downscaledSide(width)} * Channels;
    for (int i = 0; i < kDownscaleScratchRows; ++i) {
      downscaleAcross<Channels>(centre + (i - 1) * stride, width, scratch + i * bytes);
    }
    // The middle scratch row is the centre, so its neighbours lie one packed row of `bytes` away.
    downscaleDown(scratch + bytes, bytes, bytes, out);
  }
}

/// The two source rows of an output row. They are the same for an even one, and the mean of equal values is exact.
template <int Channels>
struct RowPair {
  const uint8_t* upper;
  const uint8_t* lower;

  // Output row 3 reads source rows 1 and 2; output row 4 reads row 2 twice.
  RowPair(GrayPlane source, int y) : upper(source.row(y / 2)), lower(source.row((y + 1) / 2)) {}

  uint8_t onColumn(ptrdiff_t i) const { return mean(upper[i], lower[i]); }
  uint8_t afterColumn(ptrdiff_t i) const {
    // Each mean rounds down: 1, 2 above 2, 3 gives 1 and 2, then 1, though the exact mean is 2.
    return mean(mean(upper[i], upper[i + Channels]), mean(lower[i], lower[i + Channels]));
  }
  uint8_t at(ptrdiff_t x, int c) const {
    return x % 2 == 0 ? onColumn(x / 2 * Channels + c) : afterColumn(x / 2 * Channels + c);
  }
};

template <int Channels>
void upscaleAcross(RowPair<Channels> rows, ptrdiff_t width, uint8_t* __restrict out) {
  for (ptrdiff_t x = 0; x < width / 2; ++x) {
    for (int c = 0; c < Channels; ++c) {
      out[2 * x * Channels + c] = rows.onColumn(x * Channels + c);
      out[(2 * x + 1) * Channels + c] = rows.afterColumn(x * Channels + c);
    }
  }
  // An odd width ends on a source column with no right neighbour, so the loop stops before it. For
  // an even width this repeats a value already written.
  for (int c = 0; c < Channels; ++c) out[(width - 1) * Channels + c] = rows.at(width - 1, c);
}

}  // namespace

template <int Channels>
void downscale(GrayPlane source, Plane<uint8_t> dest, uint8_t* scratch) {
  const int last = dest.height - 1;
  downscaleAcross<Channels>(source.row(0), source.width, dest.row(0));
  withBestVectors([=] {
    for (int y = 1; y < last; ++y) {
      downscaleInnerRow<Channels>(source.row(2 * y), source.stride, source.width, scratch, dest.row(y));
    }
  });
  downscaleAcross<Channels>(source.row(source.height - 1), source.width, dest.row(last));
}

template <int Channels>
void upscaleRow(GrayPlane source, int y, int width, uint8_t* out) {
  withBestVectors([=] { upscaleAcross<Channels>({source, y}, width, out); });
}

template <int Channels>
void upscale(GrayPlane source, Plane<uint8_t> dest) {
  // From the bottom up, only the first two rows can overwrite what they read. They run from right to left.
  int y = dest.height - 1;
  for (; y >= 2; --y) upscaleRow<Channels>(source, y, dest.width, dest.row(y));
  for (; y >= 0; --y) {
    const RowPair<Channels> rows(source, y);
    // Pixel x reads no column right of x, so its write hits only bytes that later pixels no longer
    // need.
    for (ptrdiff_t x = dest.width - 1; x >= 0; --x) {
      for (int c = 0; c < Channels; ++c) dest.row(y)[x * Channels + c] = rows.at(x, c);
    }
  }
}

template void downscale<1>(GrayPlane, Plane<uint8_t>, uint8_t*);
template void downscale<kColorChannels>(GrayPlane, Plane<uint8_t>, uint8_t*);
template void upscaleRow<1>(GrayPlane, int, int, uint8_t*);
template void upscaleRow<kColorChannels>(GrayPlane, int, int, uint8_t*);
template void upscale<1>(GrayPlane, Plane<uint8_t>);
template void upscale<kColorChannels>(GrayPlane, Plane<uint8_t>);

}  // namespace fotoquel
