/** @file
 *  Files and read-only memory mappings of files. */
#pragma once

#include "fotoquel/foundation/buffer.h"

FOTOQUEL_BEGIN_DECLS

typedef struct OSLFILE OSLFILE;
typedef struct OSLMEMORYMAPPEDFILE OSLMEMORYMAPPEDFILE;

/** Open flags. Writing creates the file or truncates it, unless READ, WRITE and UPDATE are given together. */
enum {
  OSLFILE_READ = 0x1,
  OSLFILE_WRITE = 0x2,
  OSLFILE_BINARY = 0x10, /**< The default; wins over OSLFILE_TEXT. */
  OSLFILE_TEXT = 0x20,
  OSLFILE_UPDATE = 0x1000
};

/** Seek origins. Any other value counts as OSLFILE_SEEK_START. */
enum { OSLFILE_SEEK_CURRENT = 1, OSLFILE_SEEK_START = 2, OSLFILE_SEEK_END = 3 };

/** @return ZOLERR_FILE_OPEN; `*file` is written only on success. */
FOTOQUEL_API ZOLERROR oslfile_open(const char* path, int32_t flags, OSLFILE** file);

/** Opens the same path again, at its start, without truncating it. */
FOTOQUEL_API ZOLERROR oslfile_clone(const OSLFILE* file, OSLFILE** clone);
FOTOQUEL_API void oslfile_close(OSLFILE* file);

/** The number of bytes read: fewer at the end of the file or after an error. */
FOTOQUEL_API uint32_t oslfile_read(OSLFILE* file, void* dest, uint32_t size);

/** The number of bytes written. */
FOTOQUEL_API uint32_t oslfile_write(OSLFILE* file, const void* data, uint32_t size);

/** @return ZOLERR_FILE_SEEK */
FOTOQUEL_API ZOLERROR oslfile_seek(OSLFILE* file, int32_t offset, int32_t origin);
FOTOQUEL_API ZOLERROR oslfile_pos(OSLFILE* file, int32_t* position);

/** The size in bytes, or -1 when it is unknown or 2 GiB and more. The position stays. */
FOTOQUEL_API int32_t oslfile_size(OSLFILE* file);

/** 1 once a read has met the end of the file. */
FOTOQUEL_API int oslfile_eof(OSLFILE* file);

/** @return ZOLERR_FILE_FLUSH */
FOTOQUEL_API ZOLERROR oslfile_flush(OSLFILE* file);

/** @return ZOLERR_FILE_REMOVE */
FOTOQUEL_API ZOLERROR oslfile_remove(const char* path);

FOTOQUEL_API int oslmemorymappedfile_platformSupported(void);

/** Reads a whole file into memory, where nothing that later happens to the file can reach it: a file cut or
 *  rewritten by another program leaves these bytes as they were read, where a mapping of it would fault. `*map` is
 *  written only on success.
 *  @return ZOLERR_FILE_OPEN, ZOLERR_FILE_READ, ZOLERR_NO_MEMORY, or ZOLERR_NOT_ALLOWED for an empty file or one of
 *  4 GiB and more. */
FOTOQUEL_API ZOLERROR oslmemorymappedfile_memoryMapFile(const char* path, OSLMEMORYMAPPEDFILE** map);

/** Points `buffer` at the file's bytes, which are read-only and stay the map's. */
FOTOQUEL_API ZOLERROR oslmemorymappedfile_asBuffer(const OSLMEMORYMAPPEDFILE* map, UTIL_BUFFER* buffer);
FOTOQUEL_API void oslmemorymappedfile_unmapFile(OSLMEMORYMAPPEDFILE* map);

FOTOQUEL_END_DECLS
