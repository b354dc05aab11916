/*
 * Derives the multipliers that scale and quantise in one step, and wraps the transform for callers
 * that hold plain arrays, who pass those multipliers on in the same column order.
 */
#include "jpeg/encoder/forward_dct.h"

#include "fotoquel/jpeg/encoder_stages.h"

using namespace fotoquel;

const uint16_t binDCTCoeffs[64] = {
    8192,  11812, 12540, 13933, 16384, 9633,  10703, 11363,  //
    11812, 17032, 18081, 20091, 23624, 13890, 15433, 16384,  //
    12540, 18081, 19195, 21328, 25080, 14745, 16384, 17393,  //
    13933, 20091, 21328, 23699, 27867, 16384, 18205, 19326,  //
    16384, 23624, 25080, 27867, 32768, 19266, 21407, 22725,  //
    9633,  13890, 14745, 16384, 19266, 11327, 12586, 13361,  //
    10703, 15433, 16384, 18205, 21407, 12586, 13985, 14846,  //
    11363, 16384, 17393, 19326, 22725, 13361, 14846, 15760,
};

ColumnBlock fotoquel::quantisingMultipliers(const uint8_t* quantisers) {
  ColumnBlock multipliers{};
  for (int k = 0; k < ZOLJPEG_BLOCK_SIZE; ++k) {
    // k counts row by row but the result holds columns, hence the swapped indices. DC with
    // quantiser 16 gives (8192 / 16 + 1) >> 1 = 256. Quantiser 1 gives at most 16384, which still
    // fits a signed lane; 0 is not allowed, as it divides.
    multipliers[k % ZOLJPEG_BLOCK_SIDE][k / ZOLJPEG_BLOCK_SIDE] =
        static_cast<int16_t>((binDCTCoeffs[k] / quantisers[k] + 1) >> 1);
  }
  return multipliers;
}

void zoljpeg_fdct8x8(const uint8_t* samples, const uint16_t* multipliers, int16_t* coefficients, ptrdiff_t stride) {
  ColumnBlock block = forwardDct(samples, stride, simd::load<ColumnBlock>(multipliers));
  // forwardDct() leaves columns, while the output is stored row by row.
  simd::transpose(block);
  simd::store(coefficients, block);
}
