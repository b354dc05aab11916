// The session source object, whatever its kind.
#include "session/sources/source.h"

using namespace fotoquel;

// The context follows in the same block.
struct alignas(std::max_align_t) QXSESSIONSOURCE {
  // A copy of the caller's table, so that the table may be a local variable, as it is in
  // createSource.
  QXSESSIONSOURCE_INTERFACE slots;
  // Points just behind this struct. The alignment above rounds the struct's size up to a multiple
  // of the strictest standard alignment, so a context placed there is as well aligned as the block
  // itself.
  void* context;
};

namespace {

// Calls a slot that hands an object out through its last argument.
template <class Slot, class Answer, class... Arguments>
ZOLERROR ask(QXSESSIONSOURCE* source, Slot QXSESSIONSOURCE_INTERFACE::*slot, Answer** answer, Arguments... arguments) {
  // The answer is cleared before the slot runs, so a missing or failing slot doesn't leave an old
  // pointer behind. Slots may count on that. The answer comes second here but is passed last to
  // the slot, after the other arguments.
  if (source == nullptr || answer == nullptr) return ZOLERR_BAD_ARGUMENT;
  *answer = nullptr;
  const Slot function = source->slots.*slot;
  return function != nullptr ? function(source, arguments..., answer) : ZOLERR_NOT_SUPPORTED;
}

}  // namespace

ZOLERROR qxsessionsource_create(const QXSESSIONSOURCE_INTERFACE* table, size_t contextSize, QXSESSIONSOURCE** source) {
  if (source != nullptr) *source = nullptr;
  // getFilter is the one slot that a source can't do without; the others may be null.
  if (source == nullptr || table == nullptr || table->getFilter == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Keeps the sum below from wrapping round: a contextSize of SIZE_MAX would otherwise ask for
  // sizeof(QXSESSIONSOURCE) - 1 bytes.
  if (contextSize > SIZE_MAX - sizeof(QXSESSIONSOURCE)) return ZOLERR_NO_MEMORY;
  auto* block = static_cast<uint8_t*>(oslmem_alloc(sizeof(QXSESSIONSOURCE) + contextSize));
  if (block == nullptr) return ZOLERR_NO_MEMORY;
  *source = new (block) QXSESSIONSOURCE{*table, block + sizeof(QXSESSIONSOURCE)};
  return ZOLERR_OK;
}

// The context lies inside the source's block, so its destructor must run while the block still
// exists.
void qxsessionsource_destroy(QXSESSIONSOURCE* source) {
  if (source != nullptr && source->slots.destroyContext != nullptr) source->slots.destroyContext(source);
  destroy(source);
}

void* qxsessionsource_context(const QXSESSIONSOURCE* source) { return source != nullptr ? source->context : nullptr; }

ZOLERROR qxsessionsource_getFilter(QXSESSIONSOURCE* source, IPLFilter** filter) {
  return ask(source, &QXSESSIONSOURCE_INTERFACE::getFilter, filter);
}

ZOLERROR qxsessionsource_getSeqDec(QXSESSIONSOURCE* source, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec) {
  return ask(source, &QXSESSIONSOURCE_INTERFACE::getSeqDec, seqDec, scanProc);
}

ZOLERROR qxsessionsource_getRegionDec(QXSESSIONSOURCE* source, QXREGIONDEC** regionDec) {
  return ask(source, &QXSESSIONSOURCE_INTERFACE::getRegionDec, regionDec);
}

ZOLERROR qxsessionsource_interfaceContext(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer) {
  return ask(source, &QXSESSIONSOURCE_INTERFACE::interfaceContext, answer, id);
}

// A source without this slot has nothing to blend, which counts as success here, unlike the
// missing slots that ask() reports.
ZOLERROR qxsessionsource_setBackgroundBlendingMode(QXSESSIONSOURCE* source, int blend) {
  if (source == nullptr) return ZOLERR_BAD_ARGUMENT;
  const auto slot = source->slots.setBackgroundBlendingMode;
  return slot != nullptr ? slot(source, blend) : ZOLERR_OK;
}

// With an empty table the source can hand out its filter and be destroyed, and nothing more. The
// check sits in the set-up, so bad arguments still leave the caller's pointer null.
ZOLERROR qxsessionsourcefilter_create(IPL_CONSTRUCT* construct, const void* params, QXSESSIONSOURCE** source) {
  return createSource<FilterSource>({}, source, [&](FilterSource& self) {
    return construct != nullptr && params != nullptr ? self.construct(construct, params) : ZOLERR_BAD_ARGUMENT;
  });
}
