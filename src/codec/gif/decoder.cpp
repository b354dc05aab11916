/*
 * Answers questions about a parsed GIF from its header and its list of frames, and puts the rows
 * of interlaced frames in order. Colours, transparency and disposal each have a fallback for
 * frames that bring none of their own, so callers need not look at the optional parts. Apart from
 * the two delay functions, nothing here checks its arguments: the decoder must have been parsed
 * and the frame index must be below the frame count.
 */
#include "codec/gif/decoder.h"

using namespace fotoquel;

// Callers copy this many bytes from the pointer that zolgif_getColorMap returns, so the sizes must
// agree.
static_assert(sizeof(RgbPalette) == ZOLGIF_COLOR_MAP_BYTES);

void zolgif_destroyDecoder(ZOLGIF_DECODER* decoder) { destroy(decoder); }

void zolgif_destroyHeader(ZOLGIF_HEADER* header) { destroy(header); }

void zolgif_destroyImage(ZOLGIF_IMAGE* frame) { destroy(frame); }

uint32_t zolgif_getNumberOfFrames(const ZOLGIF_DECODER* decoder) {
  return static_cast<uint32_t>(decoder->frames.size());
}

int32_t zolgif_getGlobalImageWidth(const ZOLGIF_DECODER* decoder) { return decoder->header->screen.width; }

int32_t zolgif_getGlobalImageHeight(const ZOLGIF_DECODER* decoder) { return decoder->header->screen.height; }

void zolgif_getGlobalImageViewport(const ZOLGIF_DECODER* decoder, UTIL_RECT* rect) {
  *rect = {0, 0, decoder->header->screen.width, decoder->header->screen.height};
}

uint8_t zolgif_getBackgroundColorIndex(const ZOLGIF_DECODER* decoder) { return decoder->header->backgroundIndex; }

uint32_t zolgif_getDecoderBpp(const ZOLGIF_DECODER* decoder) { return decoder->header->indexBits; }

ZOLERROR zolgif_getImageDelayTime(const ZOLGIF_DECODER* decoder, uint32_t frame, uint32_t* delay) {
  // The adapter relies on this check to reject a frame index that is out of range.
  if (decoder == nullptr || delay == nullptr || frame >= decoder->frames.size()) return ZOLERR_BAD_ARGUMENT;
  if (const auto& control = decoder->frames[frame]->control) *delay = control->delay;
  return ZOLERR_OK;
}

ZOLERROR zolgif_getTotalDelayTime(const ZOLGIF_DECODER* decoder, uint32_t* total) {
  if (decoder == nullptr || total == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Delays are 16-bit values in the file, so 65537 frames of 65535 just fit into 32 bits. The
  // wider sum lets a longer total be capped instead of wrapping round.
  uint64_t sum = 0;
  for (const auto& frame : decoder->frames) sum += frame->control ? frame->control->delay : 0;
  *total = saturate<uint32_t>(sum);
  return ZOLERR_OK;
}

void zolgif_getFrameViewport(const ZOLGIF_DECODER* decoder, uint32_t frame, UTIL_RECT* rect) {
  *rect = decoder->frames[frame]->rect;
}

int32_t zolgif_getFrameWidth(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  return decoder->frames[frame]->rect.width;
}

int32_t zolgif_getFrameHeight(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  return decoder->frames[frame]->rect.height;
}

int zolgif_getImageType(const ZOLGIF_DECODER* decoder, uint32_t frame) { return decoder->frames[frame]->interlaced; }

// The frame's own table goes before the global one. The decoder keeps ownership of both.
const uint8_t* zolgif_getColorMap(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  const auto& local = decoder->frames[frame]->localColors;
  return local ? local->data() : decoder->header->colors.data();
}

UTIL_COLORMODE zolgif_getColorMode(const ZOLGIF_DECODER*, uint32_t) { return UTIL_COLORMODE_COLOR256; }

// Callers outside are told of indices by zolgif_getColorMode even when the canvas holds ARGB; this
// is the layout really in memory.
UTIL_COLORMODE zolgif_getInternalColorMode(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  return decoder->composite ? UTIL_COLORMODE_ARGB8888 : zolgif_getColorMode(decoder, frame);
}

uint32_t zolgif_getDisposalMethod(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  const auto& control = decoder->frames[frame]->control;
  if (!control) return ZOLGIF_DISPOSAL_UNSPECIFIED;
  // Values below ZOLGIF_DISPOSAL_KEEP are raised to it, as both leave the frame in place.
  return std::max<uint32_t>(control->disposal, ZOLGIF_DISPOSAL_KEEP);
}

int32_t zolgif_getTransparencyIndex(const ZOLGIF_DECODER* decoder, uint32_t frame) {
  const auto& control = decoder->frames[frame]->control;
  return control ? control->transparentIndex : ZOLGIF_NO_TRANSPARENCY;
}

// Reorders without looking at the frame's interlaced flag, so call it once and only for interlaced
// frames; a second call would shuffle the rows again.
ZOLERROR zolgif_deinterlaceImage(const ZOLGIF_DECODER* decoder, uint32_t frame, uint8_t* pixels) {
  const UTIL_RECT& rect = decoder->frames[frame]->rect;
  const size_t rowBytes = rect.width * decoder->pixelBytes();
  OwnedArray<uint8_t> stored;
  // The rows cannot be moved within `pixels` without overwriting others still to be read, hence
  // the copy. If it cannot be allocated, `pixels` is unchanged.
  ZOL_TRY(stored.allocate(sizeProduct(rowBytes, rect.height)));
  std::copy_n(pixels, stored.size(), stored.data());
  const uint8_t* row = stored.data();
  gif::forEachStoredRow(rect.height, true, [&](size_t y) {
    std::copy_n(row, rowBytes, pixels + y * rowBytes);
    row += rowBytes;
  });
  return ZOLERR_OK;
}
