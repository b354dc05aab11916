// Opening a session on each kind of source, and replacing its source by one.
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/graph/sources.h"
#include "fotoquel/session/formats.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "foundation/stream/stream_io.h"
#include "session/session.h"

using namespace fotoquel;

namespace {

// Each of these fills a bundle with one kind of source.

ZOLERROR fromStream(SourceBundle& input, QXSTREAM* stream, ORBA_IMAGEFORMAT format) {
  if (stream == nullptr || !isFormatCode(format)) return ZOLERR_BAD_ARGUMENT;
  input.file = identityOf(stream);
  if (format == ORBA_IMAGEFORMAT_JPEG) return qxsessionsourcevoskel_create(stream, input.source.receive());
  if (format < ORBA_IMAGEFORMAT_UNKNOWN && format > 0) {
    input.decoded = stream;
    input.format = format;
    ZOL_TRY(qxstream_tell(stream, &input.decodedFrom));
    ZOL_TRY(baseapi_createQXDecoder(stream, format, input.decoder.receive()));
    return qxsessionsourcedecoder_create(input.decoder.get(), input.source.receive());
  }
  ZOL_TRY(orba_extDecode(stream, format, input.image.receive()));
  if (!util_isValidImage(input.image.get())) return ZOLERR_CORRUPT_DATA;
  return qxsessionsourceimage_create(input.image.get(), input.source.receive());
}

ZOLERROR fromOwnStream(SourceBundle& input, ORBA_IMAGEFORMAT format, bool prefetch) {
  input.prefetch = prefetch;
  ZOL_TRY(fromStream(input, input.stream.get(), format));
  // A format that cannot choose is read in the one way it has.
  void* settings = nullptr;
  if (!ZOL_FAILED(qxsessionsource_interfaceContext(input.source.get(), QXDECODERSETTINGS_PREFETCH_IID, &settings))) {
    qxdecodersettingsprefetch_enable(static_cast<QXDECODERSETTINGS_PREFETCH*>(settings), prefetch);
  }
  return ZOLERR_OK;
}

ZOLERROR fromFile(SourceBundle& input, const char* path, ORBA_IMAGEFORMAT format) {
  if (path == nullptr || !isFormatCode(format)) return ZOLERR_BAD_ARGUMENT;
  // Not mapped: a mapping dies of SIGBUS when another program cuts the file, where a read says that it ended. Nor
  // read whole into memory, which took 2 MB more at the peak of opening, brightening and saving a photograph and
  // no less time than these reads.
  ZOL_TRY(qxstream_createFileStreamEx(path, OSLFILE_READ, kFileBufferSize, input.stream.receive()));
  return fromOwnStream(input, format, true);
}

ZOLERROR fromFileHandle(SourceBundle& input, OSLFILE* file, ORBA_IMAGEFORMAT format) {
  ZOL_TRY(qxstream_createFileStream(file, kFileBufferSize, input.stream.receive()));
  return fromOwnStream(input, format, true);
}

ZOLERROR fromBuffer(SourceBundle& input, UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT format) {
  if (!util_isValidBuffer(buffer)) return ZOLERR_BAD_ARGUMENT;
  input.buffer = buffer;
  input.memory[0] = {buffer->data, buffer->size};
  ZOL_TRY(qxstream_createBufferStream(buffer, 0, input.stream.receive()));
  return fromOwnStream(input, format, false);
}

ZOLERROR fromDecoder(SourceBundle& input, QXDECODER* decoder) {
  return qxsessionsourcedecoder_create(decoder, input.source.receive());
}

ZOLERROR fromImage(SourceBundle& input, const ZOLIMAGE* image) {
  if (image == nullptr || !isValidInputColorMode(image->colorMode)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(qxsessionsourceimage_create(image, input.source.receive()));
  input.buffer = image->buffer;
  input.memory[0] = {image->buffer->data, image->buffer->size};
  return ZOLERR_OK;
}

ZOLERROR fromBitmap(SourceBundle& input, const QXBITMAP* bitmap) {
  if (bitmap == nullptr || !isValidInputColorMode(bitmap->colorMode)) return ZOLERR_BAD_ARGUMENT;
  if (!util_isValidImageDims(bitmap->width, bitmap->height)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(qxsessionsourcebitmap_create(bitmap, input.source.receive()));
  input.memory = planeBytes(*bitmap);
  return ZOLERR_OK;
}

ZOLERROR fromColor(SourceBundle& input, ORBA_COLOR color, int32_t width, int32_t height) {
  if (!util_isValidImageDims(width, height)) return ZOLERR_BAD_ARGUMENT;
  IPLSRCCOLOR_PARAMS params{width, height};
  storeLittle(params.color, color);
  return qxsessionsourcefilter_create(IPLSrcColor_Construct, &params, input.source.receive());
}

template <class Open, class... Arguments>
ZOLERROR newSession(ORBA_SESSION** session, Open open, Arguments... arguments) {
  if (session == nullptr) return ZOLERR_BAD_ARGUMENT;
  *session = nullptr;
  SourceBundle input;
  ZOL_TRY(open(input, arguments...));
  return _createSessionWithSource(input, session);
}

template <class Open, class... Arguments>
ZOLERROR setSource(ORBA_SESSION* session, Open open, Arguments... arguments) {
  ZOL_TRY(checkIdle(session));
  SourceBundle input;
  ZOL_TRY(open(input, arguments...));
  return _replaceSessionSource(*session, input);
}

// Where a new session says that such a format is not supported, a replacement calls it a bad argument.
bool lacksDecoder(ORBA_IMAGEFORMAT format) {
  return format >= ORBA_IMAGEFORMAT_RAW && format < ORBA_IMAGEFORMAT_UNKNOWN;
}

}  // namespace

// The new decoder reads the picture from where the first one began; the stream stays the session's. A decoder that
// recovers by itself, as an animation's does, keeps its place and its frame.
ZOLERROR fotoquel::renewDecoderSource(ORBA_SESSION& session) {
  const SourceBundle& old = session.input;
  UTIL_SIZE size;
  if (old.decoded == nullptr || !ZOL_FAILED(qxdecoder_getImageSize(old.decoder.get(), &size))) {
    session.sourceNeedsRenewal = false;
    return ZOLERR_OK;
  }
  SourceBundle fresh;
  fresh.buffer = old.buffer;
  fresh.memory = old.memory;
  fresh.prefetch = old.prefetch;
  qxstream_seek(old.decoded, old.decodedFrom);
  ZOL_TRY(fromStream(fresh, old.decoded, old.format));
  void* settings = nullptr;
  if (old.stream &&
      !ZOL_FAILED(qxsessionsource_interfaceContext(fresh.source.get(), QXDECODERSETTINGS_PREFETCH_IID, &settings))) {
    qxdecodersettingsprefetch_enable(static_cast<QXDECODERSETTINGS_PREFETCH*>(settings), old.prefetch);
  }
  ZOL_TRY(_replaceSessionSource(session, fresh));
  session.input.stream = std::move(fresh.stream);  // The bundle that was swapped out holds it.
  session.sourceNeedsRenewal = false;
  return ZOLERR_OK;
}

ZOLERROR orba_newSessionWithFile(const char* path, ORBA_IMAGEFORMAT format, ORBA_SESSION** session) {
  return newSession(session, fromFile, path, format);
}

ZOLERROR orba_newSessionWithFileHandle(OSLFILE* file, ORBA_IMAGEFORMAT format, ORBA_SESSION** session) {
  return newSession(session, fromFileHandle, file, format);
}

ZOLERROR orba_newSessionWithBuffer(UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT format, ORBA_SESSION** session) {
  return newSession(session, fromBuffer, buffer, format);
}

ZOLERROR orba_createSession(QXSTREAM* stream, ORBA_IMAGEFORMAT format, ORBA_SESSION** session) {
  return newSession(session, fromStream, stream, format);
}

ZOLERROR orba_createSessionFromDecoder(QXDECODER* decoder, ORBA_SESSION** session) {
  return newSession(session, fromDecoder, decoder);
}

ZOLERROR orba_newSessionWithRaw(const ZOLIMAGE* image, ORBA_SESSION** session) {
  return newSession(session, fromImage, image);
}

ZOLERROR orba_newSessionWithBitmap(const QXBITMAP* bitmap, ORBA_SESSION** session) {
  return newSession(session, fromBitmap, bitmap);
}

ZOLERROR orba_newSessionWithColor(ORBA_COLOR color, int32_t width, int32_t height, ORBA_SESSION** session) {
  return newSession(session, fromColor, color, width, height);
}

ZOLERROR baseapi_createSessionFromSource(QXSESSIONSOURCE* source, ORBA_SESSION** session) {
  if (session != nullptr) *session = nullptr;
  if (source == nullptr || session == nullptr) return ZOLERR_BAD_ARGUMENT;
  SourceBundle input{.source = OwnedSessionSource(source)};
  // After a failure the source is still in the bundle, and goes back to the caller.
  const ScopeGuard giveBack([&] { input.source.release(); });
  return _createSessionWithSource(input, session);
}

ZOLERROR xmif_createSessionFromSource(QXSESSIONSOURCE* source, ORBA_SESSION** session) {
  return baseapi_createSessionFromSource(source, session);
}

void orba_destroySession(ORBA_SESSION* session) { destroy(session); }

ZOLERROR orba_setSourceImageFile(ORBA_SESSION* session, const char* path, ORBA_IMAGEFORMAT format) {
  return lacksDecoder(format) ? ZOLERR_BAD_ARGUMENT : setSource(session, fromFile, path, format);
}

ZOLERROR orba_setSourceImageBuffer(ORBA_SESSION* session, UTIL_BUFFER* buffer, ORBA_IMAGEFORMAT format) {
  return lacksDecoder(format) ? ZOLERR_BAD_ARGUMENT : setSource(session, fromBuffer, buffer, format);
}

ZOLERROR orba_setSourceImage(ORBA_SESSION* session, QXSTREAM* stream, ORBA_IMAGEFORMAT format) {
  return lacksDecoder(format) ? ZOLERR_BAD_ARGUMENT : setSource(session, fromStream, stream, format);
}

ZOLERROR orba_setSourceDecoder(ORBA_SESSION* session, QXDECODER* decoder) {
  return setSource(session, fromDecoder, decoder);
}

ZOLERROR orba_setSourceImageRaw(ORBA_SESSION* session, const ZOLIMAGE* image) {
  return setSource(session, fromImage, image);
}

ZOLERROR orba_setSourceImageBitmap(ORBA_SESSION* session, const QXBITMAP* bitmap) {
  return setSource(session, fromBitmap, bitmap);
}

ZOLERROR orba_setSourceColor(ORBA_SESSION* session, ORBA_COLOR color, int32_t width, int32_t height) {
  return setSource(session, fromColor, color, width, height);
}
