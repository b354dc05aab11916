// Scaling one block into another.
#pragma once

#include "fotoquel/foundation/fixed_math.h"
#include "foundation/cpp_helpers/owned.h"
#include "foundation/cpp_helpers/plane.h"

namespace fotoquel {

enum class Kernel {
  kEnlarge,    ///< Bilinear in 256ths, rounded down.
  kBilinear,   ///< Bilinear in 255ths, rounded to nearest.
  kFourPoints  ///< The mean of four samples half a step apart.
};

/// Output sample i lies at input position start + i * step, which is not negative.
struct SampleRun {
  ZOLFIXED start;
  ZOLFIXED step;
};

/// Holds the few rows that resampling needs, so that no block allocates.
class BlockResampler {
 public:
  ZOLERROR prepare(int maxOutputWidth);
  void release() { scratch_.reset(); }

  /// `Pixel` is uint32_t, whose bytes are separate channels, or uint8_t. Samples beyond the input repeat its edge.
  template <class Pixel>
  void run(Kernel kernel, Plane<Pixel> input, Plane<Pixel> output, SampleRun columns, SampleRun rows);

 private:
  OwnedArray<uint32_t> scratch_;
};

}  // namespace fotoquel
