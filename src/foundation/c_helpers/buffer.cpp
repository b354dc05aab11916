#include "fotoquel/foundation/buffer.h"

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

ZOLERROR util_createBuffer(uint32_t size, UTIL_BUFFER** buffer) {
  if (buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<UTIL_BUFFER> record = allocate<UTIL_BUFFER>();
  if (!record) return ZOLERR_NO_MEMORY;
  OwnedArray<uint8_t> data;
  ZOL_TRY(data.allocate(size));
  *record = {size, data.release()};
  *buffer = record.release();
  return ZOLERR_OK;
}

ZOLERROR util_createBufferCopy(const UTIL_BUFFER* source, UTIL_BUFFER** buffer) {
  if (source == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(util_createBuffer(source->size, buffer));
  std::copy_n(source->data, source->size, (*buffer)->data);
  return ZOLERR_OK;
}

void util_destroyBuffer(UTIL_BUFFER* buffer) {
  if (buffer == nullptr) return;
  oslmem_free(buffer->data);
  destroy(buffer);
}

int util_isValidBuffer(const UTIL_BUFFER* buffer) {
  return buffer != nullptr && buffer->data != nullptr && buffer->size != 0;
}
