// What the codec objects share: one block that holds a copy of the table, the object's fields and a private area.
#pragma once

#include "foundation/cpp_helpers/handles.h"
#include "foundation/iterator/drive.h"

namespace fotoquel {

/// The head of every codec object. Its alignment lets the private area, which follows the object, hold any type.
template <class Table>
struct alignas(std::max_align_t) CodecObject {
  Table slots;
  void* context;
};

/// A value-initialised `Object` with a zero-filled private area; destroy() ends it.
template <class Object, class Table>
ZOLERROR createObject(const Table& table, size_t privateSize, Object** out) {
  *out = nullptr;
  if (privateSize > PTRDIFF_MAX - sizeof(Object)) return ZOLERR_NO_MEMORY;
  void* block = nullptr;
  ZOL_TRY(oslmem_allocReset(sizeof(Object) + privateSize, &block));
  Object* object = new (block) Object{};
  object->slots = table;
  object->context = privateSize != 0 ? object + 1 : nullptr;
  *out = object;
  return ZOLERR_OK;
}

/// Runs the destroy slot, if there is one, and frees the object.
template <class Object>
void destroyObject(Object* object) {
  if (object != nullptr && object->slots.destroy != nullptr) object->slots.destroy(object);
  destroy(object);
}

template <class Object>
void* contextOf(const Object* object) {
  return object != nullptr ? object->context : nullptr;
}

/// Calls an optional slot.
template <class Slot, class... Arguments>
ZOLERROR callSlot(Slot slot, Arguments... arguments) {
  return slot != nullptr ? slot(arguments...) : ZOLERR_NOT_SUPPORTED;
}

/// Has `start(ZOLITERATOR**)` make an iterator, and hands that out or runs it. Answering ZOLERR_FINISHED, or making no
/// iterator, says that nothing is left to do.
template <class Start>
ZOLERROR startIteration(ZOLITERATOR** wanted, Start start) {
  if (wanted != nullptr) *wanted = nullptr;
  OwnedIterator iterator;
  const ZOLERROR started = start(iterator.receive());
  ZOL_TRY(started);
  if (wanted == nullptr && (started != ZOLERR_OK || !iterator)) return ZOLERR_OK;
  return handOutOrRun(std::move(iterator), wanted);
}

/// An iterator whose steps are calls of `Step(owner)`.
template <auto Step, class Owner>
ZOLERROR createStepIterator(Owner& owner, ZOLITERATOR** iterator) {
  const auto step = [](void* self, uint32_t*) -> ZOLERROR { return Step(*static_cast<Owner*>(self)); };
  return zoliterator_create(iterator, step, nullptr, nullptr, nullptr, nullptr, &owner);
}

}  // namespace fotoquel
