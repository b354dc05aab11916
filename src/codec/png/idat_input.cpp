/*
 * Gathers the contents of consecutive IDAT chunks in one buffer. refill() slides the unread bytes
 * to the front, then calls readMore(), which goes on to the next chunk's header once the current
 * chunk is used up.
 */
#include "codec/png/idat_input.h"

#include <cstring>

#include "codec/framework/reading.h"
#include "foundation/cpp_helpers/bytes.h"

namespace fotoquel::png {

ZOLERROR readChunkHeader(QXSTREAM* stream, ChunkHeader& header) {
  struct {
    uint8_t previousCrc[4], length[4], type[4];
  } fields;
  ZOL_TRY(readExactly(stream, bytesOf(fields)));
  header = {loadBig<uint32_t>(fields.length), loadBig<uint32_t>(fields.type)};
  return header.length <= INT32_MAX ? ZOLERR_OK : ZOLERR_CORRUPT_DATA;
}

ZOLERROR IdatInput::refill() {
  const size_t consumed = bitPosition / 8;
  if (ended_ || size_ - consumed >= kLookAhead) return ZOLERR_OK;
  std::memmove(bytes_.data(), bytes_.data() + consumed, size_ - consumed);
  size_ -= consumed;
  // The bits already taken from the first kept byte stay counted: from position 8003, 1000 bytes
  // go and 3 bits remain.
  bitPosition %= 8;

  while (!ended_ && size_ < kLookAhead) {
    const ZOLERROR result = readMore();
    corrupt_ = result == ZOLERR_CORRUPT_DATA;
    ended_ = corrupt_ || result == ZOLERR_END_OF_STREAM;
    if (!ended_) ZOL_TRY(result);
  }
  // A read starts with size_ at most 1023 and adds up to 32768, so these 1024 zeros still fit.
  if (ended_) std::fill_n(bytes_.data() + size_, kLookAhead, 0);
  return ZOLERR_OK;
}

ZOLERROR IdatInput::readMore() {
  if (chunkLeft_ == 0) {
    ChunkHeader header;
    ZOL_TRY(readChunkHeader(stream_, header));
    if (header.type != chunkType("IDAT")) return ZOLERR_END_OF_STREAM;
    chunkLeft_ = header.length;
  }
  size_t got = 0;
  const ZOLERROR result = readInto(stream_, {bytes_.data() + size_, std::min<size_t>(chunkLeft_, kCapacity)}, got);
  // Counted before a failure is returned, so that a later call goes on after these bytes.
  size_ += got;
  chunkLeft_ -= static_cast<uint32_t>(got);
  return result;
}

}  // namespace fotoquel::png
