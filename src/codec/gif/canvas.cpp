/*
 * Composes the frames of an animation on one canvas, which holds either palette indices or
 * full-colour pixels. For each frame, in ascending order from 0, beginFrame first undoes the
 * previous frame as its disposal asks, then sets up the memory to decode into, and drawFrame
 * merges the decoded indices into the picture. The backup made for one frame is used by the
 * beginFrame of the next, so skipping a frame or dropping the buffers between the two breaks the
 * sequence.
 */
#include "codec/gif/canvas.h"

#include <cstring>

namespace fotoquel::gif {
namespace {

void copyRows(Plane<const uint8_t> from, Plane<uint8_t> to) {
  for (int y = 0; y < from.height; ++y) std::copy_n(from.row(y), from.width, to.row(y));
}

/// Tight rows of the shape of `area`.
Plane<uint8_t> shapedLike(const Plane<uint8_t>& area, const OwnedArray<uint8_t>& bytes) {
  return {bytes.data(), area.width, area.height, area.width};
}

}  // namespace

ZOLERROR Canvas::create(const ZOLGIF_DECODER& decoder) {
  // Only the pointer is kept, so the decoder must outlive the canvas.
  decoder_ = &decoder;
  zolgif_getGlobalImageViewport(&decoder, &screen_);
  if (isEmpty(screen_)) return ZOLERR_CORRUPT_DATA;
  const uint64_t bytes = sizeProduct(screen_.width, screen_.height, decoder.pixelBytes());
  return bytes <= kMaxRasterBytes ? pixels_.allocate(bytes) : ZOLERR_NO_MEMORY;
}

// Planes here count columns in bytes, not pixels: with 4-byte pixels, x = 10 and width = 5 become
// byte 40 and 20 bytes.
Plane<uint8_t> Canvas::area(const UTIL_RECT& rect) const {
  const auto bytes = static_cast<int>(decoder_->pixelBytes());
  const Plane<uint8_t> whole{pixels_.data(), screen_.width * bytes, screen_.height, screen_.width * bytes};
  return whole.crop({rect.x * bytes, rect.y, rect.width * bytes, rect.height});
}

Argb Canvas::colorOf(uint8_t index, uint32_t frame) const {
  // Transparent pixels become all zero, whatever colour the palette has for them.
  if (index == zolgif_getTransparencyIndex(decoder_, frame)) return {};
  const uint8_t* rgb = zolgif_getColorMap(decoder_, frame) + index * kRgbBytes;
  return {kOpaque, rgb[0], rgb[1], rgb[2]};
}

/// Under a frame with transparency, the background is transparent too.
void Canvas::fillWithBackground(const UTIL_RECT& rect, uint32_t frame) {
  const int32_t transparentIndex = zolgif_getTransparencyIndex(decoder_, frame);
  const auto index = static_cast<uint8_t>(
      transparentIndex != ZOLGIF_NO_TRANSPARENCY ? transparentIndex : decoder_->header->backgroundIndex);
  const Argb color = colorOf(index, frame);
  const Plane<uint8_t> rows = area(rect);
  for (int y = 0; y < rows.height; ++y) {
    if (decoder_->composite) {
      for (int x = 0; x < rows.width; x += kWorkingPixelBytes) std::memcpy(&rows.at(x, y), &color, sizeof color);
    } else {
      std::fill_n(rows.row(y), rows.width, index);
    }
  }
}

ZOLERROR Canvas::beginFrame(uint32_t frame) {
  const ZOLGIF_IMAGE& image = *decoder_->frames[frame];
  // Checked before the canvas is touched, and before area(), which needs a rectangle that is not
  // empty.
  if (isEmpty(image.rect)) return ZOLERR_CORRUPT_DATA;

  if (frame == 0) {
    fillWithBackground(screen_, frame);
  } else {
    const UTIL_RECT& previous = decoder_->frames[frame - 1]->rect;
    const uint32_t disposal = zolgif_getDisposalMethod(decoder_, frame - 1);
    // The previous rectangle is cleared, but with the palette and transparency of the new frame,
    // which are the ones the picture will be shown with.
    if (disposal == ZOLGIF_DISPOSAL_BACKGROUND) fillWithBackground(previous, frame);
    if (disposal == ZOLGIF_DISPOSAL_PREVIOUS) copyRows(shapedLike(area(previous), backup_), area(previous));
  }
  // Must follow the restoring above, which reads backup_.
  dropBuffers();

  const Plane<uint8_t> covered = area(image.rect);
  const uint64_t bytes = sizeProduct(covered.width, covered.height);
  // Saved after the previous frame is disposed of and before this one is decoded, which may happen
  // straight into the canvas.
  if (zolgif_getDisposalMethod(decoder_, frame) == ZOLGIF_DISPOSAL_PREVIOUS) {
    ZOL_TRY(backup_.allocate(bytes));
    copyRows(covered, shapedLike(covered, backup_));
  }
  const bool hidesAll =
      image.rect == screen_ && (frame == 0 || zolgif_getTransparencyIndex(decoder_, frame) == ZOLGIF_NO_TRANSPARENCY);
  // Decoding in place needs one byte per pixel, rows in order and no older pixels to keep. Frame 0
  // may have transparency, as the canvas below it is already filled with its transparent index.
  if (hidesAll && !decoder_->composite && !image.interlaced) return ZOLERR_OK;
  return frameBuffer_.allocate(bytes);
}

void Canvas::drawFrame(uint32_t frame) {
  if (frameBuffer_.empty()) return;
  const ZOLGIF_IMAGE& image = *decoder_->frames[frame];
  const int32_t transparentIndex = zolgif_getTransparencyIndex(decoder_, frame);
  const bool composite = decoder_->composite;
  std::array<Argb, kPaletteEntries> colors{};
  // Colours are looked up once per frame instead of once per pixel; an index canvas does not need
  // them.
  for (int i = 0; composite && i < kPaletteEntries; ++i) colors[i] = colorOf(static_cast<uint8_t>(i), frame);

  const Plane<uint8_t> covered = area(image.rect);
  const uint8_t* stored = frameBuffer_.data();
  forEachStoredRow(covered.height, image.interlaced, [&](int y) {
    // Rows are taken in stored order and y says where each belongs: in an interlaced frame 10 rows
    // high, the first three go to rows 0, 8 and 4.
    const uint8_t* const in = std::exchange(stored, stored + covered.width);
    uint8_t* const out = covered.row(y);
    const int width = covered.width;
    if (composite) {
      for (int x = 0; x < width; x += kWorkingPixelBytes) {
        // The frame buffer is as wide as the canvas area, with each index in the first byte of its
        // 4-byte pixel.
        if (in[x] != transparentIndex) std::memcpy(out + x, &colors[in[x]], sizeof(Argb));
      }
    } else {
      for (int x = 0; x < width; ++x) out[x] = in[x] != transparentIndex ? in[x] : out[x];
    }
  });
  frameBuffer_.reset();
}

void Canvas::dropBuffers() {
  frameBuffer_.reset();
  backup_.reset();
}

// The pixels and the palette are borrowed from the canvas and the decoder, and drawing another
// frame changes the pixels.
Raster Canvas::raster(uint32_t frame) const {
  return {.pixels = pixels_.data(),
          .size = decoder_->header->screen,
          .stride = static_cast<uint32_t>(area(screen_).stride),
          .layout = zolgif_getInternalColorMode(decoder_, frame),
          .palette = zolgif_getColorMap(decoder_, frame),
          .transparentIndex = zolgif_getTransparencyIndex(decoder_, frame)};
}

}  // namespace fotoquel::gif
