// Telling whether two paths or handles lead to one file.
#pragma once

#include <cstdint>

#include "fotoquel/foundation/file.h"
#include "fotoquel/foundation/stream.h"

namespace fotoquel {

/// Unknown for a file that does not exist, and for a stream over something else.
struct FileIdentity {
  bool known = false;
  uint64_t device = 0;
  uint64_t inode = 0;

  bool isSameFileAs(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

FileIdentity identityOf(const char* path);
FileIdentity identityOf(const OSLFILE* file);
FileIdentity identityOf(const QXSTREAM* stream);

}  // namespace fotoquel
