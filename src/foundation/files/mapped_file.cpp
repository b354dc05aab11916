// A whole file in memory, as a read-only buffer.
//
// The bytes are read into a block of the heap rather than mapped. A mapping reads the file itself page by page, so
// that when another program cuts the file (rewrites it, replaces a download) the next read of a page beyond its new
// end kills the process with SIGBUS, and a rewrite changes the picture under a session that has half read it. A copy
// cannot fault and keeps the bytes as they were opened. Reading costs one pass over bytes that the page cache holds,
// which left the time and the peak resident memory of opening, brightening and saving a photograph as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fotoquel/foundation/file.h"
#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

struct OSLMEMORYMAPPEDFILE {
  OwnedArray<uint8_t> bytes;
  uint32_t size = 0;  // Of what was read, which a file cut meanwhile makes fewer than were allocated.
};

namespace {

struct Descriptor {
  int number = -1;
  ~Descriptor() {
    if (number >= 0) close(number);
  }
};

// Up to `size` bytes; fewer when the file ended sooner, as one being cut does.
ZOLERROR readWhole(int descriptor, uint8_t* into, uint32_t size, uint32_t* count) {
  *count = 0;
  while (*count < size) {
    const ssize_t got = read(descriptor, into + *count, size - *count);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return ZOLERR_FILE_READ;
    }
    *count += static_cast<uint32_t>(got);
  }
  return ZOLERR_OK;
}

}  // namespace

int oslmemorymappedfile_platformSupported(void) { return 1; }

ZOLERROR oslmemorymappedfile_memoryMapFile(const char* path, OSLMEMORYMAPPEDFILE** map) {
  if (path == nullptr || map == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<OSLMEMORYMAPPEDFILE> file = allocate<OSLMEMORYMAPPEDFILE>();
  if (!file) return ZOLERR_NO_MEMORY;

  struct stat status;
  Descriptor descriptor{open(path, O_RDONLY | O_CLOEXEC)};
  if (descriptor.number < 0 || fstat(descriptor.number, &status) != 0) return ZOLERR_FILE_OPEN;
  if (status.st_size == 0 || !std::in_range<uint32_t>(status.st_size)) return ZOLERR_NOT_ALLOWED;

  ZOL_TRY(file->bytes.allocate(static_cast<uint64_t>(status.st_size)));
  ZOL_TRY(readWhole(descriptor.number, file->bytes.data(), static_cast<uint32_t>(file->bytes.size()), &file->size));
  if (file->size == 0) return ZOLERR_NOT_ALLOWED;  // Emptied since its size was taken.
  *map = file.release();
  return ZOLERR_OK;
}

ZOLERROR oslmemorymappedfile_asBuffer(const OSLMEMORYMAPPEDFILE* map, UTIL_BUFFER* buffer) {
  if (map == nullptr || buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  *buffer = {map->size, map->bytes.data()};
  return ZOLERR_OK;
}

void oslmemorymappedfile_unmapFile(OSLMEMORYMAPPEDFILE* map) { destroy(map); }
