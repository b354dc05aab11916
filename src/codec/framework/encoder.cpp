/*
 * Passes calls on an encoder object to the table of functions that its format supplied at
 * creation. The slots for destroying, beginning, encoding a tile and ending are required by
 * qxencoder_create and called directly afterwards; negotiating and asking for an interface are
 * optional and go through callSlot. An encoding begins, takes its tiles and ends, but nothing here
 * records that order, so the slots see the calls just as they are made. The shape of tiles can be
 * tested beforehand with qxencoder_isValidTileSpec.
 */
#include "fotoquel/codec/encoder.h"

#include "codec/framework/object.h"

using namespace fotoquel;

struct QXENCODER : CodecObject<QXENCODER_INTERFACE> {};

// With equal minimum, maximum and step, a tile is exactly 16 rows high unless it reaches the
// bottom; its width may be any multiple of 16 up to 32768.
const QXENCODER_TILESPEC gDefaultTileSpec = {.maxWidth = 32768,
                                             .maxHeight = 16,
                                             .minWidth = 16,
                                             .minHeight = 16,
                                             .widthStep = 16,
                                             .heightStep = 16,
                                             .colorMode = UTIL_COLORMODE_AYUV4444};

namespace {

/// One direction of a tile's shape. The last tile in that direction is whatever remains.
bool isValidExtent(int32_t start, int32_t length, int32_t total, int32_t minimum, int32_t maximum, int32_t step) {
  // Once the start is known to lie inside, `total - start` below is positive and cannot overflow.
  if (start < 0 || start >= total || length < 1 || length > maximum) return false;
  // A tile that reaches the end is free of the minimum and the step, though not of the maximum.
  // With both at 16 and a total of 100, a length of 4 at 96 passes, while 20 at 0 fails, as 4
  // remain. A step of 0 counts as 1, which avoids a division by zero.
  return length >= total - start || (length >= minimum && length % std::max(step, 1) == 0);
}

}  // namespace

ZOLERROR qxencoder_create(const QXENCODER_INTERFACE* table, size_t privateSize, QXENCODER** encoder) {
  if (table == nullptr || table->destroy == nullptr || table->beginEncoding == nullptr ||
      table->encodeTile == nullptr || table->endEncoding == nullptr) {
    return ZOLERR_MISSING_SLOT;
  }
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  return createObject(*table, privateSize, encoder);
}

// Runs the format's own cleanup and leaves the object's memory alone.
void qxencoder_deinit(QXENCODER* encoder) {
  if (encoder != nullptr) encoder->slots.destroy(encoder);
}

void qxencoder_destroy(QXENCODER* encoder) { destroyObject(encoder); }

size_t qxencoder_sizeOf(const QXENCODER_INTERFACE*, size_t privateSize) { return sizeof(QXENCODER) + privateSize; }

void* qxencoder_context(const QXENCODER* encoder) { return contextOf(encoder); }

// The spec goes in with the caller's wishes and is the slot's to change, so callers must read it
// again afterwards.
ZOLERROR qxencoder_negotiateTileSpec(QXENCODER* encoder, int32_t width, int32_t height, QXENCODER_TILESPEC* spec) {
  if (encoder == nullptr || spec == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(encoder->slots.negotiateTileSpec, encoder, width, height, spec);
}

ZOLERROR qxencoder_beginEncoding(QXENCODER* encoder, int32_t width, int32_t height, QXENCODER_TILESPEC* spec) {
  if (encoder == nullptr || width < 1 || height < 1 || spec == nullptr) return ZOLERR_BAD_ARGUMENT;
  return encoder->slots.beginEncoding(encoder, width, height, spec);
}

ZOLERROR qxencoder_encodeTile(QXENCODER* encoder, const QXBITMAP* tile) {
  if (encoder == nullptr || tile == nullptr) return ZOLERR_BAD_ARGUMENT;
  return encoder->slots.encodeTile(encoder, tile);
}

ZOLERROR qxencoder_endEncoding(QXENCODER* encoder) {
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  return encoder->slots.endEncoding(encoder);
}

ZOLERROR qxencoder_interfaceContext(QXENCODER* encoder, QXINTERFACEID id, void** answer) {
  if (encoder == nullptr || id == nullptr || answer == nullptr) return ZOLERR_BAD_ARGUMENT;
  *answer = nullptr;
  return callSlot(encoder->slots.interfaceContext, encoder, id, answer);
}

// Gives 0 for a null spec or another colour mode; otherwise both directions must pass on their
// own, so a corner tile may be short in each.
int qxencoder_isValidTileSpec(const QXENCODER_TILESPEC* spec, int32_t x, int32_t y, int32_t width, int32_t height,
                              UTIL_COLORMODE mode, int32_t pictureWidth, int32_t pictureHeight) {
  return spec != nullptr && spec->colorMode == mode &&
         isValidExtent(x, width, pictureWidth, spec->minWidth, spec->maxWidth, spec->widthStep) &&
         isValidExtent(y, height, pictureHeight, spec->minHeight, spec->maxHeight, spec->heightStep);
}
