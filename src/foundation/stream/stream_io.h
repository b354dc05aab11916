// The stream protocol as the codecs use it: locks that release themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "fotoquel/foundation/stream.h"
#include "foundation/cpp_helpers/try.h"

namespace fotoquel {

/// The size of the buffer of the file streams that the library opens.
inline constexpr uint32_t kFileBufferSize = 32768;

/// A read lock that is released with its scope, consuming nothing unless told to.
class ReadLock {
 public:
  explicit ReadLock(QXSTREAM* stream) : stream_(stream) {}
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;
  ~ReadLock() { consume(0); }

  /// Locks the next `count` bytes; with ZOLERR_END_OF_STREAM, those that remain. After ZOLERR_NEED_MORE_DATA the
  /// stream's request stays open, and the next attempt must ask for the same count.
  [[nodiscard]] ZOLERROR acquire(uint32_t count) {
    consume(0);
    qxstream_readRequest(stream_, count);
    const ZOLERROR result = qxstream_readLock(stream_, &data_, &size_);
    held_ = result == ZOLERR_OK || result == ZOLERR_END_OF_STREAM;
    return result;
  }

  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

  /// Releases the lock, having used its first `count` bytes, or all of them.
  void consume(uint32_t count = UINT32_MAX) {
    if (held_) qxstream_readRelease(stream_, std::min(count, size_));
    held_ = false;
    size_ = 0;
  }

 private:
  QXSTREAM* stream_;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool held_ = false;
};

/// Reads exactly `dest.size()` bytes, or consumes nothing; safe to repeat after ZOLERR_NEED_MORE_DATA.
inline ZOLERROR readExactly(QXSTREAM* stream, std::span<uint8_t> dest) {
  ReadLock lock(stream);
  ZOL_TRY(lock.acquire(static_cast<uint32_t>(dest.size())));
  std::copy_n(lock.data(), dest.size(), dest.data());
  lock.consume();
  return ZOLERR_OK;
}

/// Writes exactly `size` bytes, which `fill(uint8_t*)` puts in place, or nothing.
template <class Fill>
ZOLERROR writeExactly(QXSTREAM* stream, uint32_t size, Fill fill) {
  if (size == 0) return ZOLERR_OK;
  uint8_t* window = nullptr;
  uint32_t length = 0;
  const ZOLERROR locked = qxstream_writeLock(stream, size, &window, &length);
  if (length == 0) return ZOL_FAILED(locked) ? locked : ZOLERR_NO_SPACE;
  const bool fits = length >= size;
  if (fits) fill(window);
  qxstream_writeRespond(stream, fits ? size : 0);
  ZOL_TRY(qxstream_writeRelease(stream));
  return fits ? ZOLERR_OK : ZOLERR_NO_SPACE;
}

inline ZOLERROR writeBytes(QXSTREAM* stream, std::span<const uint8_t> bytes) {
  return writeExactly(stream, static_cast<uint32_t>(bytes.size()),
                      [&](uint8_t* window) { std::ranges::copy(bytes, window); });
}

}  // namespace fotoquel
