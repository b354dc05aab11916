// The software MCU encoder.
#include "foundation/simd/cpu.h"
#include "foundation/stream/stream_io.h"
#include "jpeg/encoder/ayuv_rows_avx2.h"
#include "jpeg/encoder/encoder.h"
#include "jpeg/header/markers.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

using Planes = std::array<const uint8_t*, McuLayout::kMaxPlanes>;

// The encoder is borrowed: it is set by the init call and not freed with this state.
// `markerWritten` lets the finish call be repeated without a second end marker.
struct SoftwareState {
  VOSKEL_ENCODER* encoder = nullptr;
  bool markerWritten = false;
};

/// Transforms the blocks of an MCU from its sample planes; with kPairs, two at a time in 256-bit vectors.
template <bool kPairs>
void transformSamples(const VOSKEL_ENCODER& encoder, const Planes& planes, ColumnBlock* coefficients) {
  const int blockCount = encoder.layout.blockCount;
  const auto samplesOf = [&](int k) {
    // x and y are offsets in samples within the component's plane, and the stride is that of the
    // component.
    const VOSKEL_ENCODER::Block block = encoder.blocks[k];
    return planes[block.component] + block.y * encoder.coders[block.component].stride + block.x;
  };
  const auto stateOf = [&](int k) -> const VOSKEL_CODINGSTATE& { return encoder.coders[encoder.blocks[k].component]; };
  int next = 0;
  if constexpr (kPairs) {
    // A pair may span two components, as each half brings its own stride and multipliers. With an
    // odd number of blocks the last goes to the loop below: the three blocks of 4:4:4 make one
    // pair and one single.
    for (; next + 1 < blockCount; next += 2) {
      avx2::forwardDctPair(samplesOf(next), stateOf(next).stride, stateOf(next).multipliers, samplesOf(next + 1),
                           stateOf(next + 1).stride, stateOf(next + 1).multipliers, coefficients[next],
                           coefficients[next + 1]);
    }
  }
  for (; next < blockCount; ++next) {
    coefficients[next] = forwardDct(samplesOf(next), stateOf(next).stride, stateOf(next).multipliers);
  }
}

/// Writes one MCU whole, or nothing of it. `transform(coefficients)` gives the quantised coefficients of its blocks.
template <class Transform>
ZOLERROR encodeMcu(VOSKEL_ENCODER& encoder, Transform transform) {
  OUTPUT_BITSTREAM& writer = encoder.writer;
  const int blockCount = encoder.layout.blockCount;
  // Fails once the image has all its blocks, so surplus MCUs cannot be written.
  if (encoder.missingBlocks < blockCount) return ZOLERR_WRONG_STATE;
  ZOL_TRY(output_check_buffer(&writer));

  // All transforms come first: they overlap one another, which they cannot across the coder's unpredictable branches.
  ColumnBlock coefficients[kMaxEncodedMcuBlocks];
  transform(coefficients);

  // Packing moves the DC predictions on. They are kept here so that a failed MCU can be undone and
  // tried again with the same differences.
  int32_t previousDc[kMaxEncodedComponents];
  for (size_t c = 0; c < kMaxEncodedComponents; ++c) previousDc[c] = encoder.coders[c].previousDc;
  // Has room for every block at its largest. The bits gather here and not in the writer, which is
  // what makes it possible to drop the MCU.
  uint8_t scratch[kMaxEncodedMcuBlocks * kMaxBlockBytes + BitPacker::kSlack];
  BitPacker packer(writer, scratch);
  bool complete = true;
  for (int k = 0; k < blockCount; ++k) {
    // A block that cannot be coded does not end the loop; the result is looked at once, after the
    // last block.
    complete &= packBlock(packer, encoder.coders[encoder.blocks[k].component], coefficients[k]);
  }

  // Only noise in the longest codes outgrows the room that was checked for.
  const ZOLERROR room = complete ? makeRoom(writer, packer.stuffedSizeBound()) : ZOLERR_JPEG_HUFFMAN_TABLES;
  // The writer has not received any bits of this MCU yet, so restoring the predictions is all
  // there is to undo.
  if (ZOL_FAILED(room)) {
    for (size_t c = 0; c < kMaxEncodedComponents; ++c) encoder.coders[c].previousDc = previousDc[c];
    return room;
  }
  // Only now does the MCU count as written, so the number of missing blocks stays in step with the
  // output.
  packer.commit(writer);
  encoder.missingBlocks -= blockCount;
  return ZOLERR_OK;
}

ZOLERROR encodeWithBestVectors(VOSKEL_ENCODER& encoder, const Planes& planes) {
  // The vector set arrives as a compile-time constant, so each copy of the code contains just the
  // transform that suits it.
  return withBestVectors([encoder = &encoder, &planes](auto vectors) {
    return encodeMcu(*encoder, [&](ColumnBlock* coefficients) {
      transformSamples<vectors == Vectors::kAvx2>(*encoder, planes, coefficients);
    });
  });
}

/// The plain copy converts each MCU to its sample planes, as the road without this shortcut does.
ZOLERROR encodeAyuv420(VOSKEL_ENCODER& encoder, const uint8_t* pixels, ptrdiff_t rowBytes, int32_t& count) {
  constexpr ptrdiff_t kMcuBytes = 2 * ZOLJPEG_BLOCK_SIDE * kWorkingPixelBytes;
  return withBestVectors([encoder = &encoder, pixels, rowBytes, count = &count](auto vectors) -> ZOLERROR {
    // `count` comes in as the number of MCUs wanted and goes out as the number written. If the
    // fourth of ten fails, it is left at 3, and the caller knows where to go on.
    const int32_t wanted = std::exchange(*count, 0);
    for (; *count < wanted; ++*count) {
      const uint8_t* mcu = pixels + *count * kMcuBytes;
      if constexpr (vectors == Vectors::kAvx2) {
        // Transforms straight from the pixels, without sample planes in between.
        ZOL_TRY(encodeMcu(*encoder, [=](ColumnBlock* coefficients) {
          avx2::transformAyuv420(*encoder, mcu, rowBytes, coefficients);
        }));
      } else {
        std::array<uint8_t, kMaxEncodedMcuBlocks * ZOLJPEG_BLOCK_SIZE> samples;
        encoder->convert(encoder->layout, mcu, rowBytes, samples.data());
        const auto& layout = encoder->layout.planes;
        // The converter puts all planes into one buffer, at the offsets that the layout gives.
        const Planes planes{samples.data(), &samples[layout[1].offset], &samples[layout[2].offset]};
        ZOL_TRY(encodeMcu(*encoder,
                          [&](ColumnBlock* coefficients) { transformSamples<false>(*encoder, planes, coefficients); }));
      }
    }
    return ZOLERR_OK;
  });
}

ZOLERROR voskel_swMcuEncoderInit(void* state, QXSTREAM* stream, VOSKEL_ENCODER* encoder) {
  *static_cast<SoftwareState*>(state) = {encoder};
  return init_output_bitstream(&encoder->writer, stream);
}

ZOLERROR voskel_swMcuEncoderEncodeMcu(void* state, const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                      uint32_t count) {
  VOSKEL_ENCODER* encoder = static_cast<SoftwareState*>(state)->encoder;
  // The state has no encoder until the init call has run.
  if (encoder == nullptr) return ZOLERR_WRONG_STATE;
  const McuLayout& layout = encoder->layout;
  // For these spacings each plane holds the MCUs side by side: in 4:2:0, MCU 3 starts 48 samples
  // into luma and 24 into each chroma plane. For the others `luma` points to whole MCUs one after
  // another, each with all its planes, and `cb` and `cr` are not used.
  const bool sideBySide = layout.spacing == ORBA_COLORSPACING_YUV420 || layout.spacing == ORBA_COLORSPACING_YUV422 ||
                          layout.spacing == ORBA_COLORSPACING_YUV444;
  for (size_t mcu = 0; mcu < count; ++mcu) {
    Planes planes{luma, cb, cr};
    for (int c = 0; c < layout.planeCount; ++c) {
      const McuLayout::Component& plane = layout.planes[c];
      planes[c] = sideBySide ? planes[c] + mcu * plane.width() : luma + mcu * layout.sampleCount() + plane.offset;
    }
    // An error ends the call, but the MCUs before it stay written.
    ZOL_TRY(encodeWithBestVectors(*encoder, planes));
  }
  return ZOLERR_OK;
}

/// Every step before the marker does nothing when it is repeated.
ZOLERROR voskel_swMcuEncoderFinish(void* opaque, ZOLCRT*) {
  constexpr uint8_t kEndOfImage[] = {kMarkerPrefix, kEoi};
  SoftwareState& state = *static_cast<SoftwareState*>(opaque);
  // An image that still lacks blocks cannot be finished.
  if (state.encoder == nullptr || state.encoder->missingBlocks != 0) return ZOLERR_WRONG_STATE;
  OUTPUT_BITSTREAM& writer = state.encoder->writer;
  if (writer.pendingBits != 0) {
    // Fills the last byte with ones, as JPEG asks: 3 pending bits get 5 more. The result may be
    // 0xFF, so stuffing stays on, and the two bytes of room cover the byte and its stuffed zero.
    const uint32_t padding = 8 - writer.pendingBits;
    ZOL_TRY(makeRoom(writer, sizeof kEndOfImage));
    putBits(writer, {(1u << padding) - 1, padding}, Stuffing::kOn);
  }
  ZOL_TRY(close_output_bitstream(&writer));
  // The marker goes directly to the stream, after the writer is closed, because stuffing would
  // spoil its 0xFF.
  if (!state.markerWritten) ZOL_TRY(writeBytes(writer.stream, kEndOfImage));
  // Set only after the write has succeeded. If the flush then fails, another call flushes again
  // without repeating the marker.
  state.markerWritten = true;
  return qxstream_writeFlush(writer.stream);
}

void voskel_swMcuEncoderDestroy(void* state) { destroyErased<SoftwareState>(state); }

}  // namespace

const VOSKEL_MCUENCODER_OPS voskelSwMcuEncoderInterface = {voskel_swMcuEncoderInit, voskel_swMcuEncoderEncodeMcu,
                                                           voskel_swMcuEncoderFinish, voskel_swMcuEncoderDestroy};

ZOLERROR voskel_createSwMcuEncoder(VOSKEL_MCUENCODER** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  Owned<SoftwareState> state = allocate<SoftwareState>();
  Owned<VOSKEL_MCUENCODER> mcuEncoder = allocate<VOSKEL_MCUENCODER>();
  // Both objects still have owners here, so if one allocation fails the other is released.
  if (!state || !mcuEncoder) return ZOLERR_NO_MEMORY;
  *mcuEncoder = {state.release(), voskelSwMcuEncoderInterface};
  *out = mcuEncoder.release();
  return ZOLERR_OK;
}

void voskel_destroyMcuEncoder(VOSKEL_MCUENCODER* mcuEncoder) {
  if (mcuEncoder == nullptr) return;
  // The state goes first, as the operations that know its type are held in the object destroyed
  // next.
  if (mcuEncoder->ops.destroy != nullptr) mcuEncoder->ops.destroy(mcuEncoder->state);
  destroy(mcuEncoder);
}

McuFromPixelsEncoder fotoquel::pixelEncoderFor(const VOSKEL_ENCODER& encoder) {
  // encodeAyuv420() writes to the encoder's own bit writer and bypasses the MCU encoder's
  // operations, so it may stand in only for the software one. Null tells the caller to go through
  // sample planes.
  const bool software = encoder.mcuEncoder && encoder.mcuEncoder->ops.encodeMcus == voskel_swMcuEncoderEncodeMcu;
  return software && encoder.inputMode == UTIL_COLORMODE_AYUV4444 && encoder.layout.spacing == ORBA_COLORSPACING_YUV420
             ? encodeAyuv420
             : nullptr;
}
