/** @file
 *  The streams that the library provides: over a buffer, a file, a file read into memory, and chunks fed one by one. */
#pragma once

#include "fotoquel/foundation/file.h"
#include "fotoquel/foundation/stream.h"

FOTOQUEL_BEGIN_DECLS

/** Reads and writes `buffer`, which stays the caller's and must outlive the stream. A write past its size frees its
 *  data, which must then come from oslmem, for a larger block of up to `maximum` bytes (0: no limit). The size is
 *  the capacity from then on; qxstream_tell gives the length written. */
FOTOQUEL_API ZOLERROR qxstream_createBufferStream(UTIL_BUFFER* buffer, uint32_t maximum, QXSTREAM** stream);

/** A buffered stream over an open file that stays the caller's, starting at the file's position. */
FOTOQUEL_API ZOLERROR qxstream_createFileStream(OSLFILE* file, uint32_t bufferSize, QXSTREAM** stream);

/** A buffered stream that opens `path` with the flags of oslfile_open, and closes it. */
FOTOQUEL_API ZOLERROR qxstream_createFileStreamEx(const char* path, int32_t flags, uint32_t bufferSize,
                                                  QXSTREAM** stream);

/** A read-only stream over the whole file, read into memory as oslmemorymappedfile_memoryMapFile reads it, so that
 *  a later change of the file cannot reach it. Its clones must be destroyed before it. */
FOTOQUEL_API ZOLERROR qxstream_createMemFileStream(const char* path, QXSTREAM** stream);

/** A stream of the file read into memory or, when it cannot be read so, a buffered one. */
FOTOQUEL_API ZOLERROR qxstream_createMemFileOrFileStream(const char* path, uint32_t bufferSize, QXSTREAM** stream);

/** A read-only stream that cannot seek, and answers ZOLERR_NEED_MORE_DATA until it is fed. */
FOTOQUEL_API ZOLERROR qxstream_createChunkStream(QXSTREAM** stream);

/** Feeds a chunk stream. The bytes are not copied: they must stay until a read answers ZOLERR_NEED_MORE_DATA.
 *  @return ZOLERR_NO_SPACE while the previous chunk is not consumed. */
FOTOQUEL_API ZOLERROR qxstream_addChunk(QXSTREAM* stream, const UTIL_BUFFER* chunk);

/** Tells a chunk stream that no chunk follows. */
FOTOQUEL_API void qxstream_endData(QXSTREAM* stream);

FOTOQUEL_END_DECLS
