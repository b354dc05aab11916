/*
 * Looks ahead in a stream, fills buffers from it and moves within it, in calls that can be
 * repeated when data is still to come. Peeking never consumes its lock, so the stream stays where
 * it was, and readInto keeps its progress in the caller's count.
 */
#include "codec/framework/reading.h"

#include <cstring>

namespace fotoquel {

ZOLERROR peekSignature(QXSTREAM* stream, std::initializer_list<std::string_view> signatures, int* matches) {
  if (stream == nullptr || matches == nullptr) return ZOLERR_BAD_ARGUMENT;
  *matches = 0;
  ReadLock lock(stream);
  // The first signature alone sets the size, so the list must not be empty, and a longer signature
  // after it would be compared past the locked bytes.
  ZOL_TRY(lock.acquire(static_cast<uint32_t>(signatures.begin()->size())));
  *matches = std::ranges::any_of(signatures, [&](std::string_view signature) {
    return std::memcmp(lock.data(), signature.data(), signature.size()) == 0;
  });
  return ZOLERR_OK;
}

ZOLERROR readInto(QXSTREAM* stream, std::span<uint8_t> dest, size_t& filled) {
  while (filled < dest.size()) {
    ReadLock lock(stream);
    const ZOLERROR result = lock.acquire(std::min(saturate<uint32_t>(dest.size() - filled), kFileBufferSize));
    // The end of the stream is let through here so that the last bytes are copied and counted
    // before ZOL_TRY returns it.
    if (ZOL_FAILED(result) && result != ZOLERR_END_OF_STREAM) return result;
    std::copy_n(lock.data(), lock.size(), dest.data() + filled);
    filled += lock.size();
    lock.consume();
    ZOL_TRY(result);
  }
  return ZOLERR_OK;
}

ZOLERROR moveTo(QXSTREAM* stream, uint64_t position) {
  // Stream positions are 32 bits wide, so a larger one is treated as lying past the end.
  if (position > UINT32_MAX) return ZOLERR_END_OF_STREAM;
  const auto wanted = static_cast<uint32_t>(position);
  uint32_t current = 0;
  ZOL_TRY(qxstream_tell(stream, &current));
  if (wanted > current) {
    qxstream_skip(stream, wanted - current);
  } else if (wanted < current) {
    if (!qxstream_canSeek(stream)) return ZOLERR_CANNOT_SEEK_BACK;
    qxstream_seek(stream, wanted);
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel
