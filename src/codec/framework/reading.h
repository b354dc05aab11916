// How the still-image decoders read their streams. Every read may be repeated after ZOLERR_NEED_MORE_DATA.
#pragma once

#include <initializer_list>
#include <string_view>

#include "foundation/resumable/resume.h"
#include "foundation/stream/stream_io.h"

namespace fotoquel {

/// A record that mirrors part of a file, to be read into.
template <class Record>
std::span<uint8_t> bytesOf(Record& record) {
  return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

/// Whether the stream goes on with one of `signatures`, which are equally long. Consumes nothing.
ZOLERROR peekSignature(QXSTREAM* stream, std::initializer_list<std::string_view> signatures, int* matches);

/// Fills `dest` from byte `filled` on, which counts along, in pieces that need no large buffer in the stream.
/// With ZOLERR_END_OF_STREAM, what there was has been copied.
ZOLERROR readInto(QXSTREAM* stream, std::span<uint8_t> dest, size_t& filled);

/// Goes to `position`: forward in any stream, backward in one that can seek. Not while a read waits.
ZOLERROR moveTo(QXSTREAM* stream, uint64_t position);

/// Reads at given positions, and remembers not to move again when a read is repeated.
class RandomReader {
 public:
  /// Runs `read()` with the stream at `position`.
  template <class Read>
  ZOLERROR at(QXSTREAM* stream, uint64_t position, Read read) {
    if (!waiting_) ZOL_TRY(moveTo(stream, position));
    const ZOLERROR result = read();
    waiting_ = result == ZOLERR_NEED_MORE_DATA;
    return result;
  }

 private:
  bool waiting_ = false;
};

/// Amid a picture's pixels, the end of the stream is the picture ending early.
constexpr ZOLERROR endMeansCut(ZOLERROR result) { return result == ZOLERR_END_OF_STREAM ? ZOLERR_ENDED_EARLY : result; }

/// The resumable making of a decoder. `Parser` lives in the frame, with `parse(Decoder&)` going on where it stopped.
template <class Parser, class Decoder>
ZOLERROR parseNewDecoder(ZOLCRT* crt, QXSTREAM* stream, Decoder** out) {
  if (crt == nullptr || stream == nullptr || out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  struct State {
    Owned<Decoder> decoder;
    Parser parser;
  };
  return resume<State>(crt, [&](State& state) -> ZOLERROR {
    if (!state.decoder) state.decoder = allocate<Decoder>(stream);
    if (!state.decoder) return ZOLERR_NO_MEMORY;
    ZOL_TRY(state.parser.parse(*state.decoder));
    *out = state.decoder.release();
    return ZOLERR_OK;
  });
}

/// The resumable decoding of a picture by `Reader::read(Decoder&)`. The decoder's optional `decodeResult` keeps the
/// outcome, which later calls repeat.
template <class Reader, class Decoder>
ZOLERROR decodeOnce(ZOLCRT* crt, Decoder* decoder) {
  if (crt == nullptr || decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (decoder->decodeResult) return *decoder->decodeResult;
  const ZOLERROR result = resume<Reader>(crt, [&](Reader& reader) { return reader.read(*decoder); });
  if (result != ZOLERR_NEED_MORE_DATA) decoder->decodeResult = result;
  return result;
}

}  // namespace fotoquel
