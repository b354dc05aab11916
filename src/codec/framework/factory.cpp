/*
 * Checks the arguments of each factory call and then forwards it to the table of slots that was
 * copied into the object at creation. A parse check or decoder creation whose slot is null answers
 * ZOLERR_NOT_SUPPORTED.
 */
#include "codec/framework/object.h"
#include "fotoquel/codec/decoder.h"

using namespace fotoquel;

struct QXDECODERFACTORY : CodecObject<QXDECODERFACTORY_INTERFACE> {};

ZOLERROR qxdecoderfactory_create(const QXDECODERFACTORY_INTERFACE* table, size_t privateSize,
                                 QXDECODERFACTORY** factory) {
  if (table == nullptr || factory == nullptr) return ZOLERR_BAD_ARGUMENT;
  return createObject(*table, privateSize, factory);
}

void qxdecoderfactory_destroy(QXDECODERFACTORY* factory) { destroyObject(factory); }

void* qxdecoderfactory_context(const QXDECODERFACTORY* factory) { return contextOf(factory); }

ZOLERROR qxdecoderfactory_canParse(QXDECODERFACTORY* factory, QXSTREAM* stream, int* isFormat) {
  if (factory == nullptr || stream == nullptr || isFormat == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(factory->slots.canParse, factory, stream, isFormat);
}

// Clears the result before the slot runs, so that a missing slot leaves the caller with null and
// not with a stale pointer.
ZOLERROR qxdecoderfactory_createDecoder(QXDECODERFACTORY* factory, QXSTREAM* stream, QXDECODER** decoder) {
  if (factory == nullptr || stream == nullptr || decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *decoder = nullptr;
  return callSlot(factory->slots.createDecoder, factory, stream, decoder);
}
