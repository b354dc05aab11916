// Two rows under the Paeth filter at once, in the AVX2 copy of the decoder's kernel.
#pragma once

#include <span>

#include "codec/png/paeth.h"
#include "foundation/simd/simd_avx2.h"

namespace fotoquel::avx2 {

/// Two rows under the Paeth filter, the lower one under the upper, their chains side by side in the halves of a
/// wide vector. The lower one follows a stretch behind, where what it reads of the upper one was stored long ago.
/// Returns the lower row's run where the upper one ends, at `upperDone`, which the caller finishes first.
template <size_t kDistance>
png::PaethRun<kDistance> unfilterPaethRowPair(const uint8_t* upperResiduals, std::span<uint8_t> upper,
                                              const uint8_t* lowerResiduals, uint8_t* lower, const uint8_t* above,
                                              size_t& upperDone) {
  using png::loadSamples;
  using png::PaethChoice;
  using png::PaethRun;
  using png::storePixel;
  constexpr size_t kLag = 64 * kDistance;  // Bytes.
  PaethRun<kDistance> top{upperResiduals, upper.data(), above, upper.size()};
  PaethRun<kDistance> bottom{lowerResiduals, lower, upper.data(), upper.size()};
  while (top.i < kLag && top.hasWholeVector()) top.step();
  I16x16 left = join(top.left, bottom.left), corner = join(top.corner, bottom.corner);
  for (; top.hasWholeVector(); top.i += kDistance, bottom.i += kDistance) {
    const I16x16 aboveSamples = join(loadSamples(above + top.i), loadSamples(upper.data() + bottom.i));
    const I16x16 residual = join(loadSamples(upperResiduals + top.i), loadSamples(lowerResiduals + bottom.i));
    left = PaethChoice<I16x16>::of(aboveSamples, corner, residual).apply(left, residual);
    corner = aboveSamples;
    storePixel<kDistance>(upper.data() + top.i, lowHalf(left));
    storePixel<kDistance>(lower + bottom.i, highHalf(left));
  }
  upperDone = top.i;
  bottom.left = highHalf(left);
  bottom.corner = highHalf(corner);
  return bottom;
}

}  // namespace fotoquel::avx2
