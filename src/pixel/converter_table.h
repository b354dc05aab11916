// The converter for each pair of a bitmap's colour mode and a working format, behind one signature each way.
#pragma once

#include <cstdint>

#include "fotoquel/foundation/bitmap.h"

namespace fotoquel {

/// Fills a compact block with `rect` of the source as reduced by `step`.
using BlockReader = void (*)(const QXBITMAP& source, uint8_t* block, const UTIL_RECT& rect, uint8_t step);

/// NULL when `sourceMode` cannot be read into `workingMode`, which is ARGB8888 or AYUV4444.
BlockReader findBlockReader(UTIL_COLORMODE sourceMode, UTIL_COLORMODE workingMode);

/// Writes a block of the size of `rect` there. The rectangle counts from the canvas's pixel (0, 0) and lies inside it.
/// ARGB8888 and AYUV4444 blocks are compact. Only error diffusion uses `errorRow`, of canvas.width + 1 words.
using BlockWriter = void (*)(const QXBITMAP& block, const UTIL_RECT& rect, const QXBITMAP& canvas, uint32_t* errorRow);

/// What a canvas asks for. A canvas mode that lacks a kind of dither is written without it.
struct Dithering {
  bool ordered = false;  ///< RGB565 only; it comes first.
  bool errorDiffusion = false;
};

/// NULL when `canvasMode` cannot be written from `workingMode`, which is ARGB8888, AYUV4444 or YUV422P.
BlockWriter findBlockWriter(UTIL_COLORMODE canvasMode, UTIL_COLORMODE workingMode, Dithering dithering = {});

}  // namespace fotoquel
