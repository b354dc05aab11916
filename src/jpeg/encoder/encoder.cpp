/*
 * Configures a JPEG encoder and takes it from its settings to the end of the picture. The setters
 * edit the header that the encoder inherits from; voskel_initEncoder() checks those settings and
 * derives the layout, converter and coding tables from them. voskel_beginEncoding() then writes
 * the header and starts the MCU encoder, which voskel_endEncoding() lets finish. The stage field
 * guards this order, and it advances only after a step has succeeded, so a failed step can be
 * tried again.
 */
#include "jpeg/encoder/encoder.h"

#include "fotoquel/jpeg/tables.h"
#include "jpeg/header/header_parts.h"
#include "jpeg/header/header_writer.h"

using namespace fotoquel;
using Stage = VOSKEL_ENCODER::Stage;

namespace {

bool isEncodable(const McuLayout& layout) {
  constexpr ORBA_COLORSPACING kThreeComponents = 0xFFFFFF;
  // With a single component the sampling factors have no say, so they go unchecked.
  if (layout.spacing == ORBA_COLORSPACING_YUV400) return true;
  const auto isFactor = [](int factor) { return factor == 1 || factor == 2 || factor == 4; };
  return layout.spacing <= kThreeComponents && layout.blockCount <= kMaxEncodedMcuBlocks &&
         std::ranges::all_of(layout.planes,
                             [&](const auto& plane) { return isFactor(plane.across) && isFactor(plane.down); });
}

// The two planar modes are matched by name because mcuConverterFor() has no converter for them;
// other modes are usable exactly when a converter exists.
bool suitsSpacing(UTIL_COLORMODE mode, ORBA_COLORSPACING spacing) {
  if (mode == UTIL_COLORMODE_YUV422P) return spacing == ORBA_COLORSPACING_YUV422;
  if (mode == UTIL_COLORMODE_YUV420P) return spacing == ORBA_COLORSPACING_YUV420;
  return mcuConverterFor(mode, spacing) != nullptr;
}

/// The header's record has no constant pointers, but nothing writes through these.
UTIL_BUFFER borrow(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length == 0) return {};
  return {length, const_cast<uint8_t*>(data)};
}

const UTIL_BUFFER* unlessEmpty(const UTIL_BUFFER& block) { return block.size != 0 ? &block : nullptr; }

}  // namespace

VOSKEL_ENCODER::~VOSKEL_ENCODER() { releaseHeaderContents(*this); }

ZOLERROR voskel_createEncoder(QXSTREAM* stream, VOSKEL_MCUENCODER* mcuEncoder, VOSKEL_ENCODER** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (stream == nullptr || mcuEncoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<VOSKEL_ENCODER> encoder = allocate<VOSKEL_ENCODER>();
  if (!encoder) return ZOLERR_NO_MEMORY;
  encoder->stream = stream;
  // Ownership of the MCU encoder passes here, after the last possible failure. On an error it
  // still belongs to the caller.
  encoder->mcuEncoder.reset(mcuEncoder);
  *out = encoder.release();
  return ZOLERR_OK;
}

ZOLERROR voskel_createSwEncoder(QXSTREAM* stream, VOSKEL_ENCODER** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  Owned<VOSKEL_MCUENCODER, voskel_destroyMcuEncoder> mcuEncoder;
  ZOL_TRY(voskel_createSwMcuEncoder(mcuEncoder.receive()));
  ZOL_TRY(voskel_createEncoder(stream, mcuEncoder.get(), out));
  // Given up only once the new encoder owns it. Releasing it earlier would leak it if creation
  // failed, and not releasing it would destroy it twice.
  mcuEncoder.release();
  return ZOLERR_OK;
}

void voskel_destroyEncoder(VOSKEL_ENCODER* encoder) { destroy(encoder); }

ZOLERROR voskel_setEncoderDefaultConfig(VOSKEL_ENCODER* encoder, uint32_t width, uint32_t height, uint32_t quality,
                                        ORBA_COLORSPACING spacing) {
  // This call comes first because it turns down a null encoder, which the colour mode setter would
  // dereference.
  ZOL_TRY(voskel_setEncoderDims(encoder, width, height));
  voskel_setEncoderInputColorMode(encoder, UTIL_COLORMODE_AYUV4444);
  ZOL_TRY(voskel_setEncoderColorSpacing(encoder, spacing));
  ZOL_TRY(zoljpeg_setDefaultHuffmanTables(encoder));
  return zoljpeg_setEncoderQuality(encoder, quality);
}

ZOLERROR voskel_setEncoderDims(VOSKEL_ENCODER* encoder, uint32_t width, uint32_t height) {
  if (encoder == nullptr || std::min(width, height) == 0 || std::max(width, height) > UINT16_MAX) {
    return ZOLERR_BAD_ARGUMENT;
  }
  encoder->width = static_cast<uint16_t>(width);
  encoder->height = static_cast<uint16_t>(height);
  return ZOLERR_OK;
}

// Takes effect at the next voskel_initEncoder(), which copies it to inputMode; a change during
// encoding does not disturb the picture.
void voskel_setEncoderInputColorMode(VOSKEL_ENCODER* encoder, UTIL_COLORMODE mode) { encoder->requestedMode = mode; }

ZOLERROR voskel_setEncoderColorSpacing(VOSKEL_ENCODER* encoder, ORBA_COLORSPACING spacing) {
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  encoder->colorSpacing = spacing;
  // A layout with neither one plane nor the full number also gets 1 here. voskel_initEncoder()
  // then finds that this differs from the plane count and refuses it.
  encoder->componentCount = McuLayout(spacing).planeCount == McuLayout::kMaxPlanes ? McuLayout::kMaxPlanes : 1;
  return ZOLERR_OK;
}

ORBA_COLORSPACING voskel_getEncoderColorSpacing(const VOSKEL_ENCODER* encoder) { return encoder->colorSpacing; }

void voskel_getEncoderHeader(VOSKEL_ENCODER* encoder, ZOLJPEG_HEADER** header) { *header = encoder; }

// The bytes are borrowed, not copied, so they must stay in place until the header has been
// written. The old block is released before its pointer is replaced, and the flag marks the new
// one as not owned. Null data or a zero length removes the block.
void voskel_setExifDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length) {
  const UTIL_BUFFER block = borrow(data, length);
  releaseExif(*encoder);
  encoder->exif = block.data;
  encoder->exifLength = block.size;
  encoder->exifIsBorrowed = 1;
}

void voskel_setXmpDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length) {
  encoder->xmp = borrow(data, length);
}

void voskel_setAuxDataBlock(VOSKEL_ENCODER* encoder, const uint8_t* data, uint32_t length) {
  encoder->aux = borrow(data, length);
}

ZOLERROR voskel_addComment(VOSKEL_ENCODER* encoder, const void* text, uint32_t length) {
  if (encoder == nullptr || (text == nullptr && length != 0)) return ZOLERR_BAD_ARGUMENT;
  if (length > kLargestPayload) return ZOLERR_DOES_NOT_FIT;
  return appendComment(*encoder, {static_cast<const uint8_t*>(text), length});
}

ZOLERROR voskel_initEncoder(VOSKEL_ENCODER* encoder) {
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (encoder->stage != Stage::kConfiguring) return ZOLERR_WRONG_STATE;
  // Cleared before the checks, so that a failed set-up does not leave the layout of an earlier one
  // behind.
  encoder->layout = {};
  const McuLayout layout(encoder->colorSpacing);
  if (encoder->width == 0 || encoder->height == 0 || !isEncodable(layout) ||
      encoder->componentCount != static_cast<uint32_t>(layout.planeCount)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  if (!suitsSpacing(encoder->requestedMode, layout.spacing)) return ZOLERR_BAD_COLORMODE;
  // Rebuilds the coding states, which sets their DC predictors and strides to 0. The strides are
  // filled in by resetStrides() below, which needs the new layout.
  ZOL_TRY(encoder->coders.init(*encoder));

  encoder->layout = layout;
  encoder->inputMode = encoder->requestedMode;
  encoder->convert = mcuConverterFor(encoder->inputMode, layout.spacing);
  // Looks at the encoder as a whole, so the layout, input mode, converter and coders have to be in
  // place by now.
  encoder->encodePixels = pixelEncoderFor(*encoder);
  encoder->resetStrides();
  layout.forEachBlock([block = encoder->blocks](int component, int column, int row) mutable {
    *block++ = {static_cast<uint8_t>(component), static_cast<uint8_t>(column * ZOLJPEG_BLOCK_SIDE),
                static_cast<uint8_t>(row * ZOLJPEG_BLOCK_SIDE)};
  });
  encoder->mcusTaken = 0;
  // Partial MCUs at the right and bottom edges count as whole ones. A picture of 100 by 50 in
  // YUV420 has MCUs of 16 by 16 with 6 blocks: 7 across, 4 down, 168 blocks.
  encoder->missingBlocks = int64_t{layout.blockCount} * divideUp<int>(encoder->width, layout.width) *
                           divideUp<int>(encoder->height, layout.height);
  return ZOLERR_OK;
}

ZOLERROR voskel_beginEncoding(ZOLCRT*, VOSKEL_ENCODER* encoder) {
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  // If the header or the MCU encoder's start failed before, the stage is still kWritingHeader, and
  // this call goes on from segmentsWritten without a new set-up. In later stages
  // voskel_initEncoder() refuses, which keeps a picture from being begun twice.
  if (encoder->stage != Stage::kWritingHeader) ZOL_TRY(voskel_initEncoder(encoder));
  encoder->stage = Stage::kWritingHeader;
  ZOL_TRY(writeHeader(encoder->stream, *encoder, unlessEmpty(encoder->xmp), unlessEmpty(encoder->aux),
                      encoder->segmentsWritten));
  ZOL_TRY(encoder->mcuEncoder->ops.init(encoder->mcuEncoder->state, encoder->stream, encoder));
  encoder->stage = Stage::kEncoding;
  return ZOLERR_OK;
}

ZOLERROR voskel_endEncoding(ZOLCRT* crt, VOSKEL_ENCODER* encoder) {
  if (encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (encoder->stage != Stage::kEncoding) return ZOLERR_WRONG_STATE;
  // If finishing fails, the stage stays at kEncoding, so the call may be repeated.
  ZOL_TRY(encoder->mcuEncoder->ops.finish(encoder->mcuEncoder->state, crt));
  encoder->stage = Stage::kEnded;
  return ZOLERR_OK;
}

uint32_t voskel_getEncoderMcuWidth(const VOSKEL_ENCODER* encoder) { return encoder->layout.width; }

uint32_t voskel_getEncoderMcuHeight(const VOSKEL_ENCODER* encoder) { return encoder->layout.height; }

void voskel_getComponentOffsets(const VOSKEL_ENCODER* encoder, uint32_t offsets[3]) {
  const McuLayout& layout = encoder->layout;
  for (int c = 0; c < McuLayout::kMaxPlanes; ++c) {
    // A plane that the layout lacks gets the offset just past the last sample. With one plane of
    // 64 samples, the second and third offsets are both 64.
    offsets[c] = c < layout.planeCount ? layout.planes[c].offset : layout.sampleCount();
  }
}

// The state lies inside the encoder and lives no longer than it does. Another voskel_initEncoder()
// resets it in place.
VOSKEL_CODINGSTATE* voskel_getCodingState(VOSKEL_ENCODER* encoder, uint32_t component) {
  return component < static_cast<uint32_t>(encoder->layout.planeCount) ? &encoder->coders[component] : nullptr;
}
