// Decodes a JPEG from start to end at one of the four scales, with its bytes arriving in chunks through a stream that
// cannot seek, as they would from a network.
//
// Input: one byte that chooses the scale, one that sets the chunk size, then the file.

#include "base/support/handles.h"
#include "codecs/qxdecoder/handles.h"
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/session/images.h"
#include "fuzz/support/fuzz_input.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kScales[] = {1, 2, 4, 8};
constexpr int64_t kMostPixels = 1 << 22;

/// Feeds a chunk stream piece by piece. Each piece must stay until the stream asks for the next one.
class Feeder {
 public:
  Feeder(std::span<const uint8_t> file, size_t chunkSize) : file_(file), chunkSize_(chunkSize) {
    qxstream_createChunkStream(stream_.receive());
  }

  QXSTREAM* stream() const { return stream_.get(); }

  /// Repeats `call` for as long as it asks for more data and some is left to give.
  template <class Call>
  ZOLERROR drive(Call call) {
    ZOLERROR result = call();
    while (result == ZOLERR_NEED_MORE_DATA && feed()) result = call();
    return result;
  }

 private:
  bool feed() {
    if (ended_) return false;
    if (file_.empty()) {
      qxstream_endData(stream());
      ended_ = true;
      return true;
    }
    const auto piece = file_.first(std::min(chunkSize_, file_.size()));
    const UTIL_BUFFER chunk{static_cast<uint32_t>(piece.size()), const_cast<uint8_t*>(piece.data())};
    if (qxstream_addChunk(stream(), &chunk) != ZOLERR_OK) return false;
    file_ = file_.subspan(piece.size());
    return true;
  }

  std::span<const uint8_t> file_;
  size_t chunkSize_;
  bool ended_ = false;
  OwnedStream stream_;
};

int32_t divideUp(int32_t value, uint32_t divisor) { return static_cast<int32_t>((value + divisor - 1) / divisor); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint32_t scale = kScales[input.below(std::size(kScales))];
  const size_t chunkSize = 1 + input.take<uint8_t>() * 16u;
  Feeder feeder(input.rest(), chunkSize);
  if (feeder.stream() == nullptr) return 0;

  OwnedDecoderFactory factory;
  OwnedDecoder decoder;
  if (qxvoskel_createDecoderFactory(factory.receive()) != ZOLERR_OK ||
      qxdecoderfactory_createDecoder(factory.get(), feeder.stream(), decoder.receive()) != ZOLERR_OK ||
      feeder.drive([&] { return qxdecoder_parseHeader(decoder.get(), nullptr, nullptr); }) != ZOLERR_OK)
    return 0;

  UTIL_SIZE picture{};
  if (qxdecoder_getImageSize(decoder.get(), &picture) != ZOLERR_OK) return 0;
  const int32_t width = divideUp(picture.width, scale), height = divideUp(picture.height, scale);
  if (int64_t{width} * height > kMostPixels) return 0;
  ZOLIMAGE* target = nullptr;
  if (orba_createImage(nullptr, width, height, 0, UTIL_COLORMODE_ARGB8888, &target) != ZOLERR_OK) return 0;
  OwnedImage targetOwner(target);

  OwnedSequentialDecoder sequential;
  OwnedIterator iterator;
  if (qxdecoder_getSeqDec(decoder.get(), target, sequential.receive()) != ZOLERR_OK ||
      feeder.drive([&] { return qxseqdec_prepare(sequential.get()); }) != ZOLERR_OK ||
      qxseqdec_decode(sequential.get(), iterator.receive()) != ZOLERR_OK)
    return 0;
  ZOLERROR result = ZOLERR_OK;
  while (result == ZOLERR_OK) result = feeder.drive([&] { return orba_doNextIteration(iterator.get()); });
  return 0;
}
