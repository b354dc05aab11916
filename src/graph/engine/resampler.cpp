// Each output row is made from two input rows. Their samples are first gathered side by side, so that all
// arithmetic runs over plain runs of bytes, whatever the step and the pixel type.
#include "graph/engine/resampler.h"

#include "foundation/simd/cpu.h"

namespace fotoquel {
namespace {

/// The two input samples behind an output sample, and the weight of the second.
struct Tap {
  uint32_t first;
  uint32_t second;
  uint8_t weight;
};

Tap tapAt(Kernel kernel, SampleRun sampling, int index, int inputSize) {
  const int64_t position = sampling.start + int64_t{sampling.step} * index;
  const int64_t distance = kernel == Kernel::kFourPoints ? sampling.step / 2 : ZOLFIXED_ONE;
  const auto sampleAt = [&](int64_t at) {
    return static_cast<uint32_t>(std::min<int64_t>(at >> ZOLFIXED_SHIFT, inputSize - 1));
  };
  return {sampleAt(position), sampleAt(position + distance), static_cast<uint8_t>(position >> (ZOLFIXED_SHIFT - 8))};
}

template <Kernel kKernel>
uint8_t interpolate(uint8_t a, uint8_t b, uint8_t weight) {
  // Weights count in 256ths here, so a shift does the division: 100 and 200 with weight 64 give
  // (19200 + 12800) >> 8 = 125.
  if constexpr (kKernel == Kernel::kEnlarge) return static_cast<uint16_t>(a * (256 - weight) + b * weight) >> 8;
  // An exact rounded division by 255 that stays within 16 bits.
  const auto sum = static_cast<uint16_t>(a * (255 - weight) + b * weight + 128);
  // The largest sum is 255 * 255 + 128 = 65153, and adding its high byte, 254, gives 65407, which
  // still fits.
  return static_cast<uint16_t>(sum + (sum >> 8)) >> 8;
}

template <class Pixel>
uint8_t* bytesOf(Pixel* pixels) {
  return reinterpret_cast<uint8_t*>(pixels);
}

// Each row has room for one 32-bit word per output column. The first two hold column indices, the
// third a weight per byte and the rest samples; kScratchRows is the count that prepare allocates.
enum ScratchRow { kFirstColumns, kSecondColumns, kWeights, kLeft, kRight, kUpper, kLower, kScratchRows };

template <class Pixel>
class BlockScaler {
 public:
  BlockScaler(uint32_t* scratch, Plane<Pixel> input, Plane<Pixel> output)
      : scratch_(scratch), input_(input), output_(output) {}

  // Has to run before either row method, as both gather through these columns. The weight is
  // repeated for each byte of a pixel so that later loops can treat all bytes alike.
  void planColumns(Kernel kernel, SampleRun columns) const {
    for (int x = 0; x < output_.width; ++x) {
      const Tap tap = tapAt(kernel, columns, x, input_.width);
      words(kFirstColumns)[x] = tap.first;
      words(kSecondColumns)[x] = tap.second;
      std::fill_n(bytes(kWeights) + x * sizeof(Pixel), sizeof(Pixel), tap.weight);
    }
  }

  void averageFourPoints(SampleRun rows) const {
    const size_t count = rowBytes();
    for (int y = 0; y < output_.height; ++y) {
      const Tap tap = tapAt(Kernel::kFourPoints, rows, y, input_.height);
      gather(tap.first, kLeft, kRight);
      gather(tap.second, kUpper, kLower);
      const uint8_t *a = bytes(kLeft), *b = bytes(kRight), *c = bytes(kUpper), *d = bytes(kLower);
      uint8_t* __restrict out = bytesOf(output_.row(y));
      // The sum is computed as int, so it cannot overflow, and the shift rounds down: 10, 10, 10
      // and 13 give 10.
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i]) >> 2);
    }
  }

  template <Kernel kKernel>
  void interpolateRows(SampleRun rows) const {
    const size_t count = rowBytes();
    uint8_t *upper = bytes(kUpper), *lower = bytes(kLower);
    // No tap can name this row, so the first pass computes both.
    uint32_t upperRow = UINT32_MAX, lowerRow = UINT32_MAX;
    for (int y = 0; y < output_.height; ++y) {
      const Tap tap = tapAt(kKernel, rows, y, input_.height);
      // Going from input rows 2 and 3 to rows 3 and 4, the finished row 3 becomes the upper one
      // and only row 4 is computed. Output rows between the same two input rows reuse both.
      if (tap.first == lowerRow) {
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
      }
      if (std::exchange(upperRow, tap.first) != tap.first) interpolateColumns<kKernel>(tap.first, upper);
      if (std::exchange(lowerRow, tap.second) != tap.second) interpolateColumns<kKernel>(tap.second, lower);
      uint8_t* __restrict out = bytesOf(output_.row(y));
      for (size_t i = 0; i < count; ++i) out[i] = interpolate<kKernel>(upper[i], lower[i], tap.weight);
    }
  }

 private:
  uint32_t* words(ScratchRow row) const { return scratch_ + static_cast<size_t>(row) * output_.width; }
  uint8_t* bytes(ScratchRow row) const { return bytesOf(words(row)); }
  size_t rowBytes() const { return output_.width * sizeof(Pixel); }

  void gather(uint32_t inputRow, ScratchRow firstTo, ScratchRow secondTo) const {
    const Pixel* source = input_.row(static_cast<int>(inputRow));
    const uint32_t *firstColumns = words(kFirstColumns), *secondColumns = words(kSecondColumns);
    auto* first = reinterpret_cast<Pixel*>(words(firstTo));
    auto* second = reinterpret_cast<Pixel*>(words(secondTo));
    for (int x = 0, width = output_.width; x < width; ++x) {
      first[x] = source[firstColumns[x]];
      second[x] = source[secondColumns[x]];
    }
  }

  template <Kernel kKernel>
  void interpolateColumns(uint32_t inputRow, uint8_t* __restrict out) const {
    // Gathering into kLeft and kRight leaves the finished rows in kUpper and kLower intact.
    gather(inputRow, kLeft, kRight);
    const uint8_t *left = bytes(kLeft), *right = bytes(kRight), *weights = bytes(kWeights);
    for (size_t i = 0, count = rowBytes(); i < count; ++i) out[i] = interpolate<kKernel>(left[i], right[i], weights[i]);
  }

  uint32_t* scratch_;
  Plane<Pixel> input_;
  Plane<Pixel> output_;
};

}  // namespace

// run uses this space without checking its size, so its output must not be wider than
// maxOutputWidth.
ZOLERROR BlockResampler::prepare(int maxOutputWidth) {
  return scratch_.allocate(sizeProduct(maxOutputWidth, int{kScratchRows}));
}

template <class Pixel>
void BlockResampler::run(Kernel kernel, Plane<Pixel> input, Plane<Pixel> output, SampleRun columns, SampleRun rows) {
  const BlockScaler<Pixel> scaler(scratch_.data(), input, output);
  const auto scale = [=] {
    scaler.planColumns(kernel, columns);
    switch (kernel) {
      case Kernel::kEnlarge: return scaler.template interpolateRows<Kernel::kEnlarge>(rows);
      case Kernel::kBilinear: return scaler.template interpolateRows<Kernel::kBilinear>(rows);
      case Kernel::kFourPoints: return scaler.averageFourPoints(rows);
    }
  };
  // None of the library's sources delivers planar blocks, so they do not earn a second copy.
  if constexpr (sizeof(Pixel) == 1) {
    scale();
  } else {
    withBestVectors(scale);
  }
}

// The template's body stands in this source file, so a pixel type that is not instantiated here
// would fail to link elsewhere.
template void BlockResampler::run(Kernel, Plane<uint8_t>, Plane<uint8_t>, SampleRun, SampleRun);
template void BlockResampler::run(Kernel, Plane<uint32_t>, Plane<uint32_t>, SampleRun, SampleRun);

}  // namespace fotoquel
