// Bytes, files and streams for tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fotoquel/foundation/stream_kinds.h"
#include "foundation/cpp_helpers/handles.h"

namespace fotoquel::test {

using Bytes = std::vector<uint8_t>;

/// Pseudo-random numbers that are the same on every processor.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : state_(seed) {}

  uint32_t next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state_ >> 32);
  }

  /// From `low` to `high`, both included.
  int between(int low, int high) { return low + static_cast<int>(next() % static_cast<uint32_t>(high - low + 1)); }

  Bytes bytes(size_t count);

 private:
  uint64_t state_;
};

/// FNV-1a, for results that must be the same on every processor.
uint64_t hashOf(std::span<const uint8_t> bytes);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, std::span<const uint8_t> bytes);

/// A file of its own name that is removed with this object.
class TempFile {
 public:
  explicit TempFile(std::span<const uint8_t> content = {}, const std::string& extension = "");
  TempFile(const TempFile&) = delete;
  ~TempFile();

  const char* path() const { return path_.c_str(); }
  Bytes read() const { return readFile(path_); }

 private:
  std::string path_;
};

/// The folder of real pictures that FOTOQUEL_CORPUS names, with `relative` appended; empty when it names none.
std::string corpusPath(const std::string& relative = "");

/// The paths of the corpus files under `folder`, at any depth, whose names end in `suffix`; sorted.
std::vector<std::string> corpusFiles(const std::string& folder, const std::string& suffix = "");

#define SKIP_WITHOUT_CORPUS() \
  if (::fotoquel::test::corpusPath().empty()) GTEST_SKIP() << "FOTOQUEL_CORPUS is not set"

/// A seekable stream that reads its own, exactly sized copy of some bytes.
class Input {
 public:
  explicit Input(std::span<const uint8_t> bytes);
  Input(const Input&) = delete;

  QXSTREAM* stream() const { return stream_.get(); }
  UTIL_BUFFER* buffer() { return &buffer_; }

 private:
  Bytes bytes_;
  UTIL_BUFFER buffer_;
  OwnedStream stream_;
};

/// A stream that collects what is written to it, up to `maximum` bytes (0: no limit).
class Output {
 public:
  explicit Output(uint32_t maximum = 0);
  Output(const Output&) = delete;
  ~Output();

  QXSTREAM* stream() const { return stream_.get(); }

  /// Everything before the stream's position.
  Bytes bytes() const;

 private:
  UTIL_BUFFER buffer_{};
  OwnedStream stream_;
};

/// A chunk stream that is fed some bytes a piece at a time. Each piece dies when the next is added.
class ChunkedInput {
 public:
  ChunkedInput(std::span<const uint8_t> bytes, size_t chunkSize);

  QXSTREAM* stream() const { return stream_.get(); }

  /// Adds the next chunk, or ends the data. False once it has ended, or when the stream refuses the chunk.
  bool feed();

  /// Repeats `call` for as long as it asks for more data and there is any to give.
  template <class Call>
  ZOLERROR drive(Call call) {
    ZOLERROR result = call();
    while (result == ZOLERR_NEED_MORE_DATA && feed()) result = call();
    return result;
  }

 private:
  Bytes bytes_;
  Bytes chunk_;
  size_t chunkSize_;
  size_t fed_ = 0;
  bool ended_ = false;
  OwnedStream stream_;
};

}  // namespace fotoquel::test
