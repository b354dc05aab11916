#include "fotoquel/foundation/array.h"

#include <cstring>

#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace fotoquel {

// The slots follow their chunk in the same block. Every chunk before the last is full.
struct alignas(std::max_align_t) ArrayChunk {
  ArrayChunk* next = nullptr;
  uint32_t capacity = 0;
  uint32_t firstIndex = 0;
  uint32_t count = 0;
  uint8_t* slots = nullptr;
};

}  // namespace fotoquel

struct QXARRAY {
  uint32_t objectSize = 0;
  uint32_t growthCount = 0;
  ArrayChunk* last = &first;
  ArrayChunk* cursor = &first;
  ArrayChunk first;

  uint8_t* slot(const ArrayChunk& chunk, uint32_t index) const { return chunk.slots + size_t{index} * objectSize; }
};

namespace {

size_t blockSize(size_t header, uint32_t count, uint32_t objectSize) {
  return saturate<size_t>(header + uint64_t{count} * objectSize);
}

void freeChunksAfter(QXARRAY& array, ArrayChunk& chunk) {
  while (ArrayChunk* doomed = chunk.next) {
    chunk.next = doomed->next;
    if (array.cursor == doomed) array.cursor = nullptr;
    destroy(doomed);
  }
}

// A chunk that popping emptied stays linked as a spare, so that pushes and pops at a border do not allocate.
ZOLERROR moveToNextChunk(QXARRAY& array) {
  ArrayChunk& full = *array.last;
  if (full.next == nullptr) {
    if (array.growthCount == 0) return ZOLERR_BAD_ARGUMENT;
    void* block = oslmem_alloc(blockSize(sizeof(ArrayChunk), array.growthCount, array.objectSize));
    if (block == nullptr) return ZOLERR_NO_MEMORY;
    full.next = new (block) ArrayChunk{.capacity = array.growthCount,
                                       .firstIndex = full.firstIndex + full.capacity,
                                       .slots = static_cast<uint8_t*>(block) + sizeof(ArrayChunk)};
  }
  array.last = full.next;
  return ZOLERR_OK;
}

// Without `objects` the new slots are left unwritten.
ZOLERROR extend(QXARRAY& array, uint32_t objectSize, uint32_t number, const uint8_t* objects) {
  if (objectSize != array.objectSize) return ZOLERR_BAD_ARGUMENT;
  while (number > 0) {
    if (array.last->count == array.last->capacity) ZOL_TRY(moveToNextChunk(array));
    ArrayChunk& chunk = *array.last;
    const uint32_t fitting = std::min(number, chunk.capacity - chunk.count);
    if (objects != nullptr) {
      const size_t bytes = size_t{fitting} * objectSize;
      std::memcpy(array.slot(chunk, chunk.count), objects, bytes);
      objects += bytes;
    }
    chunk.count += fitting;
    number -= fitting;
  }
  return ZOLERR_OK;
}

}  // namespace

size_t qxarray_sizeOf(uint32_t initialCount, uint32_t objectSize) {
  return blockSize(sizeof(QXARRAY), initialCount, objectSize);
}

void* qxarray_init(void* memory, uint32_t initialCount, uint32_t objectSize, uint32_t growthCount) {
  auto* bytes = static_cast<uint8_t*>(memory);
  const size_t size = qxarray_sizeOf(initialCount, objectSize);
  std::memset(bytes, 0, size);
  new (memory) QXARRAY{.objectSize = objectSize,
                       .growthCount = growthCount,
                       .first = {.capacity = initialCount, .slots = bytes + sizeof(QXARRAY)}};
  return bytes + size;
}

ZOLERROR qxarray_create(uint32_t initialCount, uint32_t objectSize, uint32_t growthCount, QXARRAY** array) {
  if (array == nullptr) return ZOLERR_BAD_ARGUMENT;
  *array = static_cast<QXARRAY*>(oslmem_alloc(qxarray_sizeOf(initialCount, objectSize)));
  if (*array == nullptr) return ZOLERR_NO_MEMORY;
  qxarray_init(*array, initialCount, objectSize, growthCount);
  return ZOLERR_OK;
}

void qxarray_deinit(QXARRAY* array) {
  freeChunksAfter(*array, array->first);
  array->last = &array->first;
}

void qxarray_destroy(QXARRAY* array) {
  if (array == nullptr) return;
  qxarray_deinit(array);
  destroy(array);
}

ZOLERROR qxarray_append(QXARRAY* array, uint32_t objectSize, const void* object) {
  return qxarray_appendObjects(array, objectSize, 1, object);
}

ZOLERROR qxarray_appendObjects(QXARRAY* array, uint32_t objectSize, uint32_t number, const void* objects) {
  return extend(*array, objectSize, number, static_cast<const uint8_t*>(objects));
}

ZOLERROR qxarray_reserve(QXARRAY* array, uint32_t objectSize, uint32_t number) {
  return extend(*array, objectSize, number, nullptr);
}

void qxarray_pop(QXARRAY* array, void* object) {
  ArrayChunk& chunk = *array->last;
  if (chunk.count == 0) return;
  std::memcpy(object, array->slot(chunk, --chunk.count), array->objectSize);
  freeChunksAfter(*array, chunk);
  if (chunk.count == 0 && &chunk != &array->first) {
    array->last = &array->first;
    while (array->last->next != &chunk) array->last = array->last->next;
  }
}

void qxarray_peek(const QXARRAY* array, void** object) {
  const ArrayChunk& chunk = *array->last;
  *object = chunk.count > 0 ? array->slot(chunk, chunk.count - 1) : nullptr;
}

void qxarray_object(const QXARRAY* array, uint32_t index, void** object) {
  const ArrayChunk* chunk = &array->first;
  while (chunk != nullptr && index - chunk->firstIndex >= chunk->count) chunk = chunk->next;
  *object = chunk != nullptr ? array->slot(*chunk, index - chunk->firstIndex) : nullptr;
}

ZOLERROR qxarray_getObject(const QXARRAY*, uint32_t, void*) { return ZOLERR_OK; }

uint32_t qxarray_getNumObjects(const QXARRAY* array) { return array->last->firstIndex + array->last->count; }

uint32_t qxarray_getByteSize(const QXARRAY* array) { return qxarray_getNumObjects(array) * array->objectSize; }

void qxarray_beginIterator(QXARRAY* array) { array->cursor = &array->first; }

void qxarray_nextChunk(QXARRAY* array, UTIL_BUFFER* span, uint32_t* count) {
  *span = {};
  *count = 0;
  const ArrayChunk* chunk = array->cursor;
  if (chunk == nullptr) return;
  *span = {chunk->count * array->objectSize, chunk->slots};
  *count = chunk->count;
  array->cursor = chunk != array->last ? chunk->next : nullptr;
}

void qxarray_getCurrentChunk(const QXARRAY* array, UTIL_BUFFER* span) {
  *span = {array->last->capacity * array->objectSize, array->last->slots};
}

void qxarray_copyToBuffer(const QXARRAY* array, uint32_t byteCount, UTIL_BUFFER* buffer) {
  uint8_t* dest = buffer->data;
  for (const ArrayChunk* chunk = &array->first; chunk != nullptr && byteCount > 0; chunk = chunk->next) {
    const uint32_t bytes = std::min(byteCount, saturate<uint32_t>(sizeProduct(chunk->capacity, array->objectSize)));
    dest = std::copy_n(chunk->slots, bytes, dest);
    byteCount -= bytes;
  }
}
