/** @file
 *  The memory that holds a render's blocks, and the layouts of a block. */
#pragma once

#include "fotoquel/graph/filter.h"

FOTOQUEL_BEGIN_DECLS

enum { IPL_MEMORY_SLOTS = 16 };

typedef struct IPL_MEMORYSLOT {
  uint8_t* buffer;
  int32_t index; /**< Its own while in use, else IPL_NO_SLOT. */
  size_t size;
} IPL_MEMORYSLOT;

/** Buffers that are kept from block to block, so that a render soon stops allocating. */
typedef struct IPL_MEMORY {
  IPL_MEMORYSLOT slots[IPL_MEMORY_SLOTS];
  int32_t lastFreed;
} IPL_MEMORY;

FOTOQUEL_API ZOLERROR ipl_createMemory(IPL_MEMORY** memory);
FOTOQUEL_API void ipl_destroyMemory(IPL_MEMORY* memory);

/** Sets up a record that holds no buffers. */
FOTOQUEL_API void ipl_initMemory(IPL_MEMORY* memory);

/** Frees all buffers, in use or not. */
FOTOQUEL_API void ipl_freeMemory(IPL_MEMORY* memory);

/** Takes a free slot of at least `size` bytes. ZOLERR_NO_MEMORY also means that all slots are in use. */
FOTOQUEL_API ZOLERROR iplAlloc(IPL_MEMORY* memory, size_t size, IPL_MEMORYSLOT** slot);

/** Gives a slot back; its buffer is kept. IPL_NO_SLOT is allowed. */
FOTOQUEL_API void iplFree(IPL_MEMORY* memory, int32_t index);

/** What the engine does with blocks, whatever their layout. */
typedef struct IPL_BUFFERINTERFACE {
  /** Gives the record a block for its rectangle. An empty one takes a slot, but has no pointers. */
  ZOLERROR (*alloc)(IPL_MEMORY* memory, IPL_PINRECORD* record);

  /** The bytes of `color`, in memory order, are a pixel of ARGB8888 or AYUV4444. */
  void (*fill)(IPL_PINRECORD* record, uint32_t color);

  /** Copies a block to its place in one whose rectangle contains it. */
  void (*copyRect)(const IPL_PINRECORD* source, IPL_PINRECORD* dest);

  /** Fills a block with reflections of an area inside it, which is given relative to the block. */
  void (*extendEdges)(int32_t x, int32_t y, int32_t width, int32_t height, int32_t transparent, IPL_PINRECORD* record);
} IPL_BUFFERINTERFACE;

FOTOQUEL_API extern const IPL_BUFFERINTERFACE interfaceNonPlanar;
FOTOQUEL_API extern const IPL_BUFFERINTERFACE interfaceYUV422P;

FOTOQUEL_END_DECLS
