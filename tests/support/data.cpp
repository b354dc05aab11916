/*
 * Supplies tests with repeatable bytes, temporary and corpus files, and streams over memory. Input
 * and ChunkedInput copy the bytes they are given, so the caller's may go away, while Output frees
 * the buffer that its stream fills. A stream that cannot be created shows up as a test failure,
 * not as a return value.
 */
#include "tests/support/data.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/check.h"

namespace fotoquel::test {

Bytes Random::bytes(size_t count) {
  Bytes result(count);
  for (uint8_t& byte : result) byte = static_cast<uint8_t>(next() >> 24);
  return result;
}

uint64_t hashOf(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

Bytes readFile(const std::string& path) {
  Bytes bytes(static_cast<size_t>(std::filesystem::file_size(path)));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
  return bytes;
}

void writeFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

TempFile::TempFile(std::span<const uint8_t> content, const std::string& extension)
    : path_(testing::TempDir() + "fotoquel-XXXXXX" + extension) {
  // mkstemps rewrites the six X in place and must be told how many characters follow them. The
  // file exists from here on, so the name is taken before writeFile opens it again.
  close(mkstemps(path_.data(), static_cast<int>(extension.size())));
  writeFile(path_, content);
}

TempFile::~TempFile() { unlink(path()); }

std::string corpusPath(const std::string& relative) {
  const char* root = std::getenv("FOTOQUEL_CORPUS");
  // A variable set to nothing counts as unset.
  return root != nullptr && *root != '\0' ? std::string(root) + "/" + relative : "";
}

std::vector<std::string> corpusFiles(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> paths;
  // With no corpus the path is empty and this throws, so SKIP_WITHOUT_CORPUS has to come first.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpusPath(folder))) {
    if (entry.is_regular_file() && entry.path().string().ends_with(suffix)) paths.push_back(entry.path().string());
  }
  // Directory order is unspecified.
  std::ranges::sort(paths);
  return paths;
}

Input::Input(std::span<const uint8_t> bytes)
    : bytes_(bytes.begin(), bytes.end()), buffer_{static_cast<uint32_t>(bytes_.size()), bytes_.data()} {
  EXPECT_OK(qxstream_createBufferStream(&buffer_, buffer_.size, stream_.receive()));
}

Output::Output(uint32_t maximum) { EXPECT_OK(qxstream_createBufferStream(&buffer_, maximum, stream_.receive())); }

Output::~Output() { oslmem_free(buffer_.data); }

Bytes Output::bytes() const {
  uint32_t length = 0;
  EXPECT_OK(qxstream_tell(stream(), &length));
  return {buffer_.data, buffer_.data + length};
}

ChunkedInput::ChunkedInput(std::span<const uint8_t> bytes, size_t chunkSize)
    : bytes_(bytes.begin(), bytes.end()), chunkSize_(chunkSize) {
  EXPECT_OK(qxstream_createChunkStream(stream_.receive()));
}

bool ChunkedInput::feed() {
  // With 10 bytes in chunks of 4, three calls add 4, 4 and 2 bytes. The fourth ends the data and
  // still returns true, so that drive calls once more; the fifth returns false.
  if (fed_ == bytes_.size()) {
    qxstream_endData(stream());
    return !std::exchange(ended_, true);
  }
  const uint8_t* first = bytes_.data() + fed_;
  Bytes next(first, first + std::min(chunkSize_, bytes_.size() - fed_));
  const UTIL_BUFFER chunk{static_cast<uint32_t>(next.size()), next.data()};
  if (ZOL_FAILED(qxstream_addChunk(stream(), &chunk))) return false;
  fed_ += next.size();
  // The previous piece dies only here, after the new one was accepted. Moving the vector keeps the
  // address that the stream was given.
  chunk_ = std::move(next);
  return true;
}

}  // namespace fotoquel::test
