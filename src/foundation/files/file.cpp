#include "fotoquel/foundation/file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "foundation/cpp_helpers/owned.h"
#include "foundation/files/file_identity.h"
#include "foundation/files/replacement.h"

using namespace fotoquel;

struct OSLFILE {
  std::FILE* stream = nullptr;
  int32_t flags = 0;
  OwnedArray<char> path;
};

namespace {

constexpr int32_t kReadWrite = OSLFILE_READ | OSLFILE_WRITE;

// NULL when the flags ask for neither reading nor writing.
const char* modeString(int32_t flags) {
  const bool text = (flags & (OSLFILE_TEXT | OSLFILE_BINARY)) == OSLFILE_TEXT;
  switch (flags & kReadWrite) {
    case OSLFILE_READ: return text ? "rt" : "rb";
    case OSLFILE_WRITE: return text ? "wt" : "wb";
    case kReadWrite:
      if ((flags & OSLFILE_UPDATE) != 0) return text ? "r+t" : "r+b";
      return text ? "w+t" : "w+b";
    default: return nullptr;
  }
}

int32_t position32(long position) { return std::in_range<int32_t>(position) ? static_cast<int32_t>(position) : -1; }

FileIdentity identityIn(const struct stat& status) { return {true, status.st_dev, status.st_ino}; }

}  // namespace

FileIdentity fotoquel::identityOf(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? identityIn(status) : FileIdentity{};
}

FileIdentity fotoquel::identityOf(const OSLFILE* file) {
  struct stat status;
  return fstat(fileno(file->stream), &status) == 0 ? identityIn(status) : FileIdentity{};
}

ZOLERROR oslfile_open(const char* path, int32_t flags, OSLFILE** file) {
  if (path == nullptr || file == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<OSLFILE> opened = allocate<OSLFILE>();
  if (!opened) return ZOLERR_NO_MEMORY;
  ZOL_TRY(opened->path.allocate(std::strlen(path) + 1));
  std::copy_n(path, opened->path.size(), opened->path.data());
  opened->flags = flags;

  const char* mode = modeString(flags);
  if (mode != nullptr) opened->stream = std::fopen(path, mode);
  if (opened->stream == nullptr) return ZOLERR_FILE_OPEN;
  *file = opened.release();
  return ZOLERR_OK;
}

ZOLERROR fotoquel::adoptFile(std::FILE* stream, const char* path, int32_t flags, OSLFILE** file) {
  Owned<OSLFILE> adopted = allocate<OSLFILE>();
  if (!adopted || ZOL_FAILED(adopted->path.allocate(std::strlen(path) + 1))) {
    std::fclose(stream);
    return ZOLERR_NO_MEMORY;
  }
  std::copy_n(path, adopted->path.size(), adopted->path.data());
  adopted->flags = flags;
  adopted->stream = stream;
  *file = adopted.release();
  return ZOLERR_OK;
}

ZOLERROR fotoquel::closeFile(OSLFILE* file) {
  const bool written = std::fclose(file->stream) == 0;
  destroy(file);
  return written ? ZOLERR_OK : ZOLERR_FILE_WRITE;
}

ZOLERROR oslfile_clone(const OSLFILE* file, OSLFILE** clone) {
  if (file == nullptr) return ZOLERR_BAD_ARGUMENT;
  const bool writes = (file->flags & OSLFILE_WRITE) != 0;
  return oslfile_open(file->path.data(), writes ? file->flags | kReadWrite | OSLFILE_UPDATE : file->flags, clone);
}

void oslfile_close(OSLFILE* file) {
  if (file == nullptr) return;
  std::fclose(file->stream);
  destroy(file);
}

uint32_t oslfile_read(OSLFILE* file, void* dest, uint32_t size) {
  if (file == nullptr || dest == nullptr) return 0;
  return static_cast<uint32_t>(std::fread(dest, 1, size, file->stream));
}

uint32_t oslfile_write(OSLFILE* file, const void* data, uint32_t size) {
  if (file == nullptr || data == nullptr) return 0;
  return static_cast<uint32_t>(std::fwrite(data, 1, size, file->stream));
}

ZOLERROR oslfile_seek(OSLFILE* file, int32_t offset, int32_t origin) {
  const int whence = origin == OSLFILE_SEEK_CURRENT ? SEEK_CUR : origin == OSLFILE_SEEK_END ? SEEK_END : SEEK_SET;
  return std::fseek(file->stream, offset, whence) == 0 ? ZOLERR_OK : ZOLERR_FILE_SEEK;
}

ZOLERROR oslfile_pos(OSLFILE* file, int32_t* position) {
  *position = position32(std::ftell(file->stream));
  return ZOLERR_OK;
}

int32_t oslfile_size(OSLFILE* file) {
  std::fpos_t position;
  if (std::fgetpos(file->stream, &position) != 0 || std::fseek(file->stream, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file->stream);
  return std::fsetpos(file->stream, &position) == 0 ? position32(size) : -1;
}

int oslfile_eof(OSLFILE* file) { return std::feof(file->stream) != 0; }

ZOLERROR oslfile_flush(OSLFILE* file) { return std::fflush(file->stream) == 0 ? ZOLERR_OK : ZOLERR_FILE_FLUSH; }

ZOLERROR oslfile_remove(const char* path) {
  if (path == nullptr) return ZOLERR_BAD_ARGUMENT;
  return std::remove(path) == 0 ? ZOLERR_OK : ZOLERR_FILE_REMOVE;
}
