// Replacing a file whole or not at all.
#pragma once

#include <cstdio>

#include "fotoquel/foundation/file.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

/// An OSLFILE over a stream that was opened otherwise; closes the stream when it fails.
ZOLERROR adoptFile(std::FILE* stream, const char* path, int32_t flags, OSLFILE** file);

/// Closes the file, and says whether what it still held reached the file: ZOLERR_FILE_WRITE when not.
ZOLERROR closeFile(OSLFILE* file);

/// New contents for the file at a path. They are written into a file of their own beside it, under a hidden name
/// that no other file has, which takes the path's name only when commit() says they are whole; until then the old
/// file stays as it was, and a replacement that is never committed removes its file. A path that names a symbolic
/// link replaces the file that the link leads to, with that file's permissions. A path that names something other
/// than a regular file, such as a device, is written in place, as it cannot be replaced.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(FileReplacement&& other) noexcept { swap(other); }
  FileReplacement& operator=(FileReplacement&& other) noexcept {
    FileReplacement(std::move(other)).swap(*this);
    return *this;
  }
  ~FileReplacement() { discard(); }

  /// @return ZOLERR_FILE_OPEN when the folder takes no new file, or the path no writing.
  ZOLERROR begin(const char* path);

  /// Where to write; NULL before begin() and after commit() or discard().
  OSLFILE* file() const { return file_; }

  /// Closes the file and gives it the path's name. Any failure removes it, and leaves the old file as it was.
  /// @return ZOLERR_FILE_WRITE when what was buffered cannot be written, ZOLERR_FILE_OPEN when the name cannot be
  /// given.
  ZOLERROR commit();

  /// Closes the file and removes it.
  void discard();

 private:
  ZOLERROR createBeside(const char* target);

  void swap(FileReplacement& other) {
    std::swap(file_, other.file_);
    std::swap(inPlace_, other.inPlace_);
    std::swap(target_, other.target_);
    std::swap(written_, other.written_);
  }

  OSLFILE* file_ = nullptr;
  bool inPlace_ = false;
  OwnedArray<char> target_;   ///< With symbolic links followed.
  OwnedArray<char> written_;  ///< The new file's own name, until it takes the target's.
};

}  // namespace fotoquel
