#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fotoquel/foundation/file.h"
#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

struct OSLMEMORYMAPPEDFILE {
  void* address = MAP_FAILED;
  int descriptor = -1;
  uint32_t size = 0;

  ~OSLMEMORYMAPPEDFILE() {
    if (address != MAP_FAILED) munmap(address, size);
    if (descriptor >= 0) close(descriptor);
  }
};

int oslmemorymappedfile_platformSupported(void) { return 1; }

ZOLERROR oslmemorymappedfile_memoryMapFile(const char* path, OSLMEMORYMAPPEDFILE** map) {
  if (path == nullptr || map == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<OSLMEMORYMAPPEDFILE> file = allocate<OSLMEMORYMAPPEDFILE>();
  if (!file) return ZOLERR_NO_MEMORY;

  struct stat status;
  file->descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (file->descriptor < 0 || fstat(file->descriptor, &status) != 0) return ZOLERR_FILE_OPEN;
  if (!std::in_range<uint32_t>(status.st_size)) return ZOLERR_NOT_ALLOWED;

  file->size = static_cast<uint32_t>(status.st_size);
  file->address = mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, file->descriptor, 0);
  if (file->address == MAP_FAILED) return ZOLERR_NOT_ALLOWED;
  *map = file.release();
  return ZOLERR_OK;
}

ZOLERROR oslmemorymappedfile_asBuffer(const OSLMEMORYMAPPEDFILE* map, UTIL_BUFFER* buffer) {
  if (map == nullptr || buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  *buffer = {map->size, static_cast<uint8_t*>(map->address)};
  return ZOLERR_OK;
}

void oslmemorymappedfile_unmapFile(OSLMEMORYMAPPEDFILE* map) { destroy(map); }
