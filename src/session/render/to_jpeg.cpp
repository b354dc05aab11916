// Rendering through an encoder, and the settings of the JPEGs that sessions write.
#include <cstring>
#include <string_view>

#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/graph/sinks.h"
#include "fotoquel/jpeg/encoder.h"
#include "fotoquel/jpeg/tables.h"
#include "foundation/cpp_helpers/percent.h"
#include "foundation/stream/stream_io.h"
#include "session/render/render_job.h"

using namespace fotoquel;

namespace {

// Checks a request to write the session's picture as a JPEG, finds or makes an encoder, and hands
// the work to a graph render. A path, file handle, buffer or stream goes through renderToStream,
// which creates an encoder with the session's JPEG settings; a caller's own encoder skips that.
// Both ways then meet in setupVortaForEncoder, which must point the standard output at the encoder
// sink before RenderJob::runGraph starts. The setters store the settings that later renders pick
// up.
struct JpegRequest {
  ORBA_SESSION* session;
  UTIL_SIZE size;
  ORBA_OUTPUTOPTION option;
  ORBA_IMAGEFORMAT format;
  ZOLITERATOR** iterator;

  // The iterator is cleared before anything can fail, so that a caller never finds a stale pointer
  // in it after an error.
  ZOLERROR check(const void* target) const {
    if (iterator != nullptr) *iterator = nullptr;
    if (target == nullptr || !isValidOutputSize(size.width, size.height)) return ZOLERR_BAD_ARGUMENT;
    ZOL_TRY(checkIdle(session));
    return format == ORBA_IMAGEFORMAT_JPEG && isValidOutputOption(option) ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
  }
};

ZOLERROR createVoskelEncoder(QXSTREAM* stream, const JpegSettings& settings, OwnedEncoder& encoder) {
  ZOL_TRY(qxvoskel_createEncoder(stream, encoder.receive()));
  void* context = nullptr;
  ZOL_TRY(qxencoder_interfaceContext(encoder.get(), VOSKEL_ENCODER_IID, &context));
  auto* jpeg = static_cast<VOSKEL_ENCODER*>(context);
  ZOLJPEG_HEADER* header = nullptr;
  voskel_getEncoderHeader(jpeg, &header);
  ZOL_TRY(zoljpeg_setEncoderQuality(header, settings.quality));
  ZOL_TRY(voskel_setEncoderColorSpacing(jpeg, settings.spacing));

  if (settings.exif) voskel_setExifDataBlock(jpeg, settings.exif->data, settings.exif->size);
  if (settings.xmp) voskel_setXmpDataBlock(jpeg, settings.xmp->data, settings.xmp->size);
  if (settings.extraSegments) voskel_setAuxDataBlock(jpeg, settings.extraSegments->data, settings.extraSegments->size);
  return ZOLERR_OK;
}

// Clamps a block side given as an exponent of two. With limits 16 and 64, shift 3 means 8, is
// raised to 16 and gives 4; shift 7 means 128, is cut to 64 and gives 6.
int32_t shiftWithin(int32_t shift, int32_t least, int32_t most) {
  const int32_t side = 1 << shift;
  return static_cast<int32_t>(zolmath_ilog2(static_cast<uint32_t>(side > most ? most : std::max(side, least))));
}

// Learns which working modes the encoder takes, and fits the session's blocks to its tiles.
ZOLERROR setupVortaForEncoder(const JpegRequest& request, QXENCODER* encoder) {
  ORBA_SESSION& session = *request.session;
  IPLSINKENCODER_PARAMS sink{request.size.width, request.size.height, 0, encoder};
  QXENCODER_TILESPEC tiles = gDefaultTileSpec;
  for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_AYUV4444}) {
    tiles.colorMode = mode;
    // The mask takes the mode that the negotiation leaves in `tiles`, not the one asked for. The
    // spec carries over from one round to the next, and its limits after the second bound the
    // blocks.
    ZOL_TRY(qxencoder_negotiateTileSpec(encoder, sink.width, sink.height, &tiles));
    sink.modeMask |= static_cast<uint32_t>(tiles.colorMode);
  }
  session.blockShifts = {shiftWithin(session.blockShifts.x, tiles.minWidth, tiles.maxWidth),
                         shiftWithin(session.blockShifts.y, tiles.minHeight, tiles.maxHeight)};
  return setUpStandardOutput(session, placement(session, request.option), session.encoderSink.get(), &sink);
}

// `stream` is either the caller's or the one in `output`.
ZOLERROR renderToStream(const JpegRequest& request, QXSTREAM* stream, EncodedOutput& output) {
  // For a caller's file handle or stream this is the only check that the target is not the file
  // still being read.
  if (identityOf(stream).isSameFileAs(request.session->input.file)) return ZOLERR_NOT_ALLOWED;
  ZOL_TRY(createVoskelEncoder(stream, request.session->jpeg, output.encoder));
  ZOL_TRY(setupVortaForEncoder(request, output.encoder.get()));
  return RenderJob::runGraph(*request.session, request.iterator, std::move(output));
}

// Null `data` clears the block, as the empty `copy` is moved in. Copying before the old block is
// replaced means that a failed copy keeps the previous metadata.
ZOLERROR setMetadata(ORBA_SESSION* session, OwnedBuffer JpegSettings::*block, const UTIL_BUFFER* data) {
  if (data != nullptr && data->data == nullptr && data->size != 0) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  OwnedBuffer copy;
  if (data != nullptr) ZOL_TRY(util_createBufferCopy(data, copy.receive()));
  session->jpeg.*block = std::move(copy);
  return ZOLERR_OK;
}

// The size is tested before memcmp so that a short buffer is not read past its end. A JPEG
// segment's 16-bit length counts its own two bytes, which leaves 65535 - 2 = 65533 for the
// payload.
bool isXmpPacket(const UTIL_BUFFER& packet) {
  constexpr std::string_view kNamespace = "http://ns.adobe.com/xap/1.0/";
  constexpr uint32_t kMaxPayload = 65533;
  return packet.data != nullptr && packet.size > kNamespace.size() && packet.size <= kMaxPayload &&
         std::memcmp(packet.data, kNamespace.data(), kNamespace.size()) == 0;
}

}  // namespace

ZOLERROR orba_renderToFile(ORBA_SESSION* session, const char* path, int32_t width, int32_t height,
                           ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator) {
  const JpegRequest request{session, {width, height}, option, format, iterator};
  ZOL_TRY(request.check(path));
  // The picture is still to be read, and may be read from the file as the render goes.
  if (identityOf(path).isSameFileAs(session->input.file)) return ZOLERR_NOT_ALLOWED;
  EncodedOutput output;
  // The stream is laid over the replacement, so this comes first. The job commits the file after
  // the last block and discards it if aborted earlier.
  ZOL_TRY(output.file.begin(path));
  ZOL_TRY(qxstream_createFileStream(output.file.file(), kFileBufferSize, output.stream.receive()));
  return renderToStream(request, output.stream.get(), output);
}

ZOLERROR orba_renderToFileHandle(ORBA_SESSION* session, OSLFILE* file, int32_t width, int32_t height,
                                 ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator) {
  const JpegRequest request{session, {width, height}, option, format, iterator};
  ZOL_TRY(request.check(file));
  EncodedOutput output;
  ZOL_TRY(qxstream_createFileStream(file, kFileBufferSize, output.stream.receive()));
  return renderToStream(request, output.stream.get(), output);
}

// The job writes the byte count to `buffer->size` only when it is aborted or destroyed. A caller
// with an iterator must keep the buffer until then and read the size afterwards.
ZOLERROR orba_renderToBuffer(ORBA_SESSION* session, UTIL_BUFFER* buffer, uint32_t maximumSize, int32_t width,
                             int32_t height, ORBA_OUTPUTOPTION option, ORBA_IMAGEFORMAT format,
                             ZOLITERATOR** iterator) {
  const JpegRequest request{session, {width, height}, option, format, iterator};
  ZOL_TRY(request.check(buffer));
  if (buffer == session->input.buffer) return ZOLERR_NOT_ALLOWED;
  EncodedOutput output{.buffer = buffer};
  ZOL_TRY(qxstream_createBufferStream(buffer, maximumSize, output.stream.receive()));
  return renderToStream(request, output.stream.get(), output);
}

// `output.stream` stays empty, so the job never destroys the caller's stream, which must outlive
// the iterator because the encoder writes to it.
ZOLERROR orba_render(ORBA_SESSION* session, QXSTREAM* stream, int32_t width, int32_t height, ORBA_OUTPUTOPTION option,
                     ORBA_IMAGEFORMAT format, ZOLITERATOR** iterator) {
  const JpegRequest request{session, {width, height}, option, format, iterator};
  ZOL_TRY(request.check(stream));
  EncodedOutput output;
  return renderToStream(request, stream, output);
}

// The session's quality, colour spacing and metadata are not applied to a caller's encoder. The
// job does not own it either, so it must last as long as the render.
ZOLERROR orba_renderToEncoder(ORBA_SESSION* session, QXENCODER* encoder, int32_t width, int32_t height,
                              ORBA_OUTPUTOPTION option, ZOLITERATOR** iterator) {
  const JpegRequest request{session, {width, height}, option, ORBA_IMAGEFORMAT_JPEG, iterator};
  ZOL_TRY(request.check(encoder));
  ZOL_TRY(setupVortaForEncoder(request, encoder));
  return RenderJob::runGraph(*session, iterator);
}

ZOLERROR orba_setJpegQuality(ORBA_SESSION* session, float quality) {
  constexpr int32_t kToleranceUlps = 80;
  if (zolmath_fEquals(quality, 1, kToleranceUlps)) quality = 1;
  if (!isWithin(quality, 0, 1) || zolmath_fEquals(quality, 0, kToleranceUlps)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  // The product is truncated, not rounded: 0.755 gives 75, and 0.005 gives 0, which is raised to
  // 1.
  session->jpeg.quality = std::max(static_cast<uint32_t>(quality * kPercent), 1u);  // 0 would mean no tables at all.
  _onSessionChanged(*session);
  return ZOLERR_OK;
}

ZOLERROR xmif_setEXIFData(ORBA_SESSION* session, const UTIL_BUFFER* data) {
  return setMetadata(session, &JpegSettings::exif, data);
}

ZOLERROR xmif_setXMPData(ORBA_SESSION* session, const UTIL_BUFFER* data) {
  return setMetadata(session, &JpegSettings::xmp, data);
}

ZOLERROR xmif_setAUXData(ORBA_SESSION* session, const UTIL_BUFFER* data) {
  return setMetadata(session, &JpegSettings::extraSegments, data);
}

ZOLERROR orba_addXmpDataFromBuffer(ORBA_SESSION* session, const UTIL_BUFFER* xmp) {
  return xmp == nullptr || isXmpPacket(*xmp) ? xmif_setXMPData(session, xmp) : ZOLERR_BAD_ARGUMENT;
}

// Null clears the stored segments, while a buffer of size 0 is refused here, though not by
// xmif_setAUXData.
ZOLERROR orba_addAppBlocksToJpegHeaderFromBuffer(ORBA_SESSION* session, const UTIL_BUFFER* segments) {
  return segments == nullptr || segments->size != 0 ? xmif_setAUXData(session, segments) : ZOLERR_BAD_ARGUMENT;
}
