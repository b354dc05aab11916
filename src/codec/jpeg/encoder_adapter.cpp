// The JPEG encoder as a QXENCODER.
#include "codec/framework/handles.h"
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/jpeg/encoder.h"
#include "foundation/cpp_helpers/handles.h"

using namespace fotoquel;

const QXINTERFACEID VOSKEL_ENCODER_IID = "VOSKEL_ENCODER_IID";

namespace {

enum class State { kFailed, kCreated, kEncoding, kEnded };

constexpr uint32_t kDefaultQuality = 90;

// `spec` holds what was last negotiated, and `cursor` is the top left corner of the next tile;
// tiles come from left to right, row after row.
struct EncoderAdapter {
  State state = State::kCreated;
  Owned<VOSKEL_ENCODER, voskel_destroyEncoder> encoder;
  OwnedCrt crt;
  UTIL_SIZE size{};
  UTIL_POINT cursor{};
  QXENCODER_TILESPEC spec = gDefaultTileSpec;

  /// Any error of the encoder is final.
  ZOLERROR watch(ZOLERROR result) {
    if (ZOL_FAILED(result)) state = State::kFailed;
    return result;
  }
};

EncoderAdapter& of(QXENCODER* encoder) { return *static_cast<EncoderAdapter*>(qxencoder_context(encoder)); }

/// The height of an MCU; 0, which no tile has, for a sampling that the adapter does not offer.
int32_t bandHeight(ORBA_COLORSPACING spacing) {
  switch (spacing) {
    case ORBA_COLORSPACING_YUV420: return 16;
    case ORBA_COLORSPACING_YUV422:
    case ORBA_COLORSPACING_YUV444:
    case ORBA_COLORSPACING_YUV400: return 8;
    default: return 0;
  }
}

// ARGB8888 goes with any sampling, but a planar YUV mode only with the sampling that it already
// has.
bool takes(UTIL_COLORMODE mode, ORBA_COLORSPACING spacing) {
  return mode == UTIL_COLORMODE_ARGB8888 || (mode == UTIL_COLORMODE_YUV422P && spacing == ORBA_COLORSPACING_YUV422) ||
         (mode == UTIL_COLORMODE_YUV420P && spacing == ORBA_COLORSPACING_YUV420);
}

void destroyAdapter(QXENCODER* encoder) { of(encoder).~EncoderAdapter(); }

ZOLERROR negotiateTileSpec(QXENCODER* encoder, int32_t, int32_t, QXENCODER_TILESPEC* spec) {
  EncoderAdapter& adapter = of(encoder);
  if (adapter.state != State::kCreated) return ZOLERR_WRONG_STATE;
  const ORBA_COLORSPACING spacing = voskel_getEncoderColorSpacing(adapter.encoder.get());
  // One height as minimum, maximum and step ties the tiles to rows of MCUs. The sampling is read
  // now, so a caller who changes it through VOSKEL_ENCODER_IID must negotiate afterwards.
  adapter.spec.maxHeight = adapter.spec.minHeight = adapter.spec.heightStep = bandHeight(spacing);
  // A mode that the encoder cannot take is answered with AYUV4444: a wish for YUV420P is granted
  // under YUV420 sampling, but not under YUV422.
  adapter.spec.colorMode = takes(spec->colorMode, spacing) ? spec->colorMode : UTIL_COLORMODE_AYUV4444;
  *spec = adapter.spec;
  return ZOLERR_OK;
}

// Works with the spec of the last negotiation, or with gDefaultTileSpec if there was none. The
// state becomes kEncoding only once the encoder has begun; a failure before that is final, through
// `watch`.
ZOLERROR beginEncoding(QXENCODER* encoder, int32_t width, int32_t height, QXENCODER_TILESPEC* spec) {
  EncoderAdapter& adapter = of(encoder);
  if (adapter.state != State::kCreated) return ZOLERR_WRONG_STATE;
  ZOL_TRY(adapter.watch(voskel_setEncoderDims(adapter.encoder.get(), width, height)));
  voskel_setEncoderInputColorMode(adapter.encoder.get(), adapter.spec.colorMode);
  ZOL_TRY(adapter.watch(voskel_beginEncoding(adapter.crt.get(), adapter.encoder.get())));
  adapter.size = {width, height};
  adapter.state = State::kEncoding;
  *spec = adapter.spec;
  return ZOLERR_OK;
}

ZOLERROR encodeTile(QXENCODER* encoder, const QXBITMAP* tile) {
  EncoderAdapter& adapter = of(encoder);
  if (adapter.state != State::kEncoding) return ZOLERR_WRONG_STATE;
  UTIL_POINT& cursor = adapter.cursor;
  const auto [width, height] = adapter.size;
  // A tile that breaks the spec is only refused: state and cursor stay as they are, so the caller
  // can send another in its place.
  if (!qxencoder_isValidTileSpec(&adapter.spec, cursor.x, cursor.y, tile->width, tile->height, tile->colorMode, width,
                                 height)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  // Too wide a tile, however, ends the encoding. In a picture 100 wide with cursor.x at 64, 36
  // columns are left, and a tile of 40 fails.
  if (tile->width > width - cursor.x) return adapter.watch(ZOLERR_FAILED);
  ZOL_TRY(adapter.watch(voskel_addIPLFilterBlock(adapter.crt.get(), adapter.encoder.get(), tile)));
  cursor.x += tile->width;
  // A tile of 36 brings x to 100, the full width, so the cursor returns to x = 0 and moves down by
  // the tile's height, from y = 0 to 16 under YUV420.
  if (cursor.x == width) cursor = {0, cursor.y + tile->height};
  return ZOLERR_OK;
}

ZOLERROR endEncoding(QXENCODER* encoder) {
  EncoderAdapter& adapter = of(encoder);
  if (adapter.state != State::kEncoding) return ZOLERR_WRONG_STATE;
  ZOL_TRY(adapter.watch(voskel_endEncoding(adapter.crt.get(), adapter.encoder.get())));
  // Nothing needs the encoder from here on; kEnded keeps interfaceContext from handing out the
  // pointer that is now empty.
  adapter.encoder.reset();
  adapter.state = State::kEnded;
  return ZOLERR_OK;
}

ZOLERROR interfaceContext(QXENCODER* encoder, QXINTERFACEID id, void** answer) {
  const EncoderAdapter& adapter = of(encoder);
  if (adapter.state == State::kFailed || adapter.state == State::kEnded) return ZOLERR_WRONG_STATE;
  if (!qxinterfaceid_equals(id, VOSKEL_ENCODER_IID)) return ZOLERR_BAD_ARGUMENT;
  *answer = adapter.encoder.get();
  return ZOLERR_OK;
}

constexpr QXENCODER_INTERFACE kEncoderInterface = {destroyAdapter, negotiateTileSpec, beginEncoding,
                                                   encodeTile,     endEncoding,       interfaceContext};

}  // namespace

ZOLERROR qxvoskel_createEncoder(QXSTREAM* stream, QXENCODER** encoder) {
  if (stream == nullptr || encoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *encoder = nullptr;
  OwnedEncoder made;
  ZOL_TRY(qxencoder_create(&kEncoderInterface, sizeof(EncoderAdapter), made.receive()));
  // Constructed before the next step that can fail: on an early return `made` gives up the
  // QXENCODER, and destroyAdapter then needs a live object to destruct.
  EncoderAdapter& adapter = *new (qxencoder_context(made.get())) EncoderAdapter{};
  ZOL_TRY(zolcrt_create(adapter.crt.receive()));
  ZOL_TRY(voskel_createSwEncoder(stream, adapter.encoder.receive()));
  // With this sampling, a caller who sets nothing else is given tiles of 16 rows by
  // negotiateTileSpec.
  ZOL_TRY(voskel_setEncoderDefaultConfig(adapter.encoder.get(), 1, 1, kDefaultQuality, ORBA_COLORSPACING_YUV420));
  *encoder = made.release();
  return ZOLERR_OK;
}
