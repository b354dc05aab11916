/*
 * Keeps a stack of segments, one for each recorded edit, and takes them back a step at a time. A
 * tag opens a step, and undo pops segments down to the nearest tag, newest first. Each is reversed
 * by calling the ordinary stream functions, which record their own edits, so the module is
 * suspended meanwhile. Plain edits are recorded only while a tag is on the stack, whereas custom
 * segments with the caller's callbacks need none. The mha_ functions mostly pass on to the module
 * of their context.
 */
#include "graph/streams/streams.h"

using namespace fotoquel;

// Undone segments are dropped, so there is no stack to redo from.
struct MHAUR_MODULE {
  // Copied into each segment and handed to the custom callbacks.
  MHA_CONTEXT* owner;
  // While set, edits are answered with ZOLERR_OK but not recorded.
  bool suspended = false;
  List<MHAUR_SEGMENT> segments{};
};

namespace {

constexpr int32_t kCallbackFlag = 1;

MHA_FILTER* asHandle(uintptr_t value) { return reinterpret_cast<MHA_FILTER*>(value); }

/// A segment leaves the stack before it acts, as a callback may purge the rest.
MHAUR_SEGMENT pop(MHAUR_MODULE& module) {
  // A copy, as the element is gone after the truncate.
  const MHAUR_SEGMENT top = module.segments.back();
  module.segments.truncate(module.segments.size() - 1);
  return top;
}

ZOLERROR reconnect(const MHAUR_SEGMENT& segment) {
  MHA_FILTER* point = segment.handle;
  // The host is looked up now rather than recorded, so it is the stream that holds the point at
  // this moment.
  return mha_connectStream(point != nullptr ? point->host : nullptr, point, segment.stream);
}

ZOLERROR toggleBack(MHAUR_SEGMENT& segment) {
  // Swaps the stored state with the current one, so the same segment serves undo and redo. With
  // value 0 and an enabled filter, the filter is disabled and the value becomes 1; the next call
  // enables it again.
  const int enable = static_cast<int>(std::exchange(segment.value, mha_isEnabled(segment.handle)));
  return mha_enableFilter(segment.handle, enable);
}

ZOLERROR call(MHA_URFUNC function, const MHAUR_SEGMENT& segment) {
  // A missing callback counts as success.
  return function != nullptr ? function(segment.owner, segment.custom, kCallbackFlag) : ZOLERR_OK;
}

ZOLERROR takeBack(MHAUR_SEGMENT& segment) {
  switch (segment.type) {
    case MHAUR_TAG: return ZOLERR_OK;
    case MHAUR_CUSTOM: {
      const ZOLERROR result = call(segment.custom->undo, segment);
      // The record ends with its undo. The cleared pointer makes a later redo of this segment
      // answer ZOLERR_WRONG_STATE instead of using freed memory.
      mha_destroyCustomURData(std::exchange(segment.custom, nullptr));
      return result;
    }
    case MHAUR_STREAM_CONNECTED: return mha_disconnectStream(segment.stream);
    case MHAUR_STREAM_DISCONNECTED: return reconnect(segment);
    case MHAUR_INSERT_POINT: return mha_setInsertPoint(segment.stream, asHandle(segment.value));
    case MHAUR_FILTER_INSERTED: return mha_removeFilter(segment.stream, segment.handle);
    // The value is the filter that stood before this one. Newest-first order puts it back in time:
    // if B and then A were removed from A, B, undo first restores A at the start and then B behind
    // A.
    case MHAUR_FILTER_REMOVED: return insertAfter(segment.stream, asHandle(segment.value), segment.handle);
    case MHAUR_FILTER_ENABLED: return toggleBack(segment);
  }
  return ZOLERR_BAD_ARGUMENT;
}

ZOLERROR repeat(MHAUR_SEGMENT& segment) {
  switch (segment.type) {
    case MHAUR_TAG: return ZOLERR_OK;
    case MHAUR_CUSTOM: return segment.custom != nullptr ? call(segment.custom->redo, segment) : ZOLERR_WRONG_STATE;
    case MHAUR_STREAM_CONNECTED: return reconnect(segment);
    case MHAUR_STREAM_DISCONNECTED: return mha_disconnectStream(segment.stream);
    case MHAUR_INSERT_POINT: return mha_setInsertPoint(segment.stream, segment.handle);
    case MHAUR_FILTER_INSERTED:
      // Here the value is the insert mode, so the place depends on the insert point at the time of
      // the redo.
      return mha_insertFilter(segment.stream, segment.handle, static_cast<int32_t>(segment.value));
    case MHAUR_FILTER_REMOVED: return mha_removeFilter(segment.stream, segment.handle);
    case MHAUR_FILTER_ENABLED: return toggleBack(segment);
  }
  return ZOLERR_BAD_ARGUMENT;
}

ZOLERROR runUnrecorded(MHAUR_MODULE* module, MHAUR_SEGMENT* segment, ZOLERROR (*action)(MHAUR_SEGMENT&)) {
  if (module == nullptr || segment == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The earlier state is restored rather than cleared, so an undo within a suspension does not end
  // it.
  const bool wasSuspended = std::exchange(module->suspended, true);
  const ZOLERROR result = action(*segment);
  module->suspended = wasSuspended;
  return result;
}

// Turns a NULL context into a NULL module, which the functions called with it refuse with
// ZOLERR_BAD_ARGUMENT. The wrappers that read context->undo directly need a real context.
MHAUR_MODULE* moduleOf(const MHA_CONTEXT* context) { return context != nullptr ? context->undo.get() : nullptr; }

}  // namespace

ZOLERROR MHAURInit(MHA_CONTEXT* owner, MHAUR_MODULE** module) {
  if (module == nullptr) return ZOLERR_BAD_ARGUMENT;
  *module = allocate<MHAUR_MODULE>(owner).release();
  return *module != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void MHAURDestroy(MHAUR_MODULE* module) { destroy(module); }
void MHAURSuspendModule(MHAUR_MODULE* module) { module->suspended = true; }
void MHAURResumeModule(MHAUR_MODULE* module) { module->suspended = false; }

void MHAUREnableModule(MHAUR_MODULE* module, int enable) {
  // Edits made while disabled go unrecorded, and older segments would no longer fit the lists, so
  // the stack is emptied first.
  if (!enable) MHAURPurgeUndoStack(module);
  module->suspended = !enable;
}

ZOLERROR MHAURAddSegment(MHAUR_MODULE* module, MHAUR_TYPE type, MHA_STREAM* stream, MHA_FILTER* handle,
                         uintptr_t value) {
  // Custom segments need a record, which only MHAURAddCustomSegment takes.
  if (module == nullptr || type == MHAUR_CUSTOM) return ZOLERR_BAD_ARGUMENT;
  if (module->suspended) return ZOLERR_OK;
  // Any tag on the stack counts. An insert on an empty stack leaves the count at 0, while a tag
  // followed by an insert gives 2. After the last tag is undone, edits go unrecorded until the
  // next mha_setUndoStep.
  const bool inStep = std::ranges::find(module->segments, MHAUR_TAG, &MHAUR_SEGMENT::type) != module->segments.end();
  if (type != MHAUR_TAG && !inStep) return ZOLERR_OK;
  return module->segments.append({type, module->owner, stream, handle, value});
}

ZOLERROR MHAURAddCustomSegment(MHAUR_MODULE* module, MHA_CUSTOMURDATA* record) {
  if (module == nullptr || record == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (module->suspended) return ZOLERR_OK;
  return module->segments.append({.type = MHAUR_CUSTOM, .owner = module->owner, .custom = record});
}

ZOLERROR MHAURTagUndoStack(MHAUR_MODULE* module) { return MHAURAddSegment(module, MHAUR_TAG, nullptr, nullptr, 0); }
ZOLERROR MHAURUndoSegment(MHAUR_MODULE* module, MHAUR_SEGMENT* segment) {
  return runUnrecorded(module, segment, takeBack);
}
ZOLERROR MHAURRedoSegment(MHAUR_MODULE* module, MHAUR_SEGMENT* segment) {
  return runUnrecorded(module, segment, repeat);
}

ZOLERROR MHAURUndoToTag(MHAUR_MODULE* module) {
  if (module == nullptr) return ZOLERR_BAD_ARGUMENT;
  // Refused before anything is popped, as edits that check for a render would fail one by one and
  // their segments would be lost.
  if (module->owner != nullptr && module->owner->renderingStream != nullptr) return ZOLERR_WRONG_STATE;
  ZOLERROR firstError = ZOLERR_OK;
  while (!module->segments.empty()) {
    MHAUR_SEGMENT segment = pop(*module);
    // The tag is consumed too, so the next undo starts on the step before.
    if (segment.type == MHAUR_TAG) break;
    const ZOLERROR result = MHAURUndoSegment(module, &segment);
    // A failure does not stop the step: the remaining segments are still taken back, and the first
    // error is reported.
    if (ZOL_FAILED(result) && !ZOL_FAILED(firstError)) firstError = result;
  }
  return firstError;
}

void MHAURPurgeUndoStack(MHAUR_MODULE* module) {
  while (!module->segments.empty()) {
    const MHAUR_SEGMENT segment = pop(*module);
    // A record with a destroy callback is handed to that callback; the others are freed here.
    if (segment.custom != nullptr && segment.custom->destroy != nullptr) {
      segment.custom->destroy(segment.owner, segment.custom);
    } else {
      mha_destroyCustomURData(segment.custom);
    }
  }
}

// Tags count as well, so mha_canUndo answers yes right after mha_setUndoStep, before any edit.
int32_t MHAURGetUndoOpCount(const MHAUR_MODULE* module) { return static_cast<int32_t>(module->segments.size()); }
// Undone segments are freed rather than kept, so the redo stack is always empty.
ZOLERROR MHAURRedoStep(MHAUR_MODULE* module) { return module != nullptr ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT; }
void MHAURPurgeRedoStack(MHAUR_MODULE*) {}
int32_t MHAURGetRedoOpCount(const MHAUR_MODULE*) { return 0; }

ZOLERROR mha_setUndoStep(MHA_CONTEXT* context) { return MHAURTagUndoStack(moduleOf(context)); }
ZOLERROR mha_undo(MHA_CONTEXT* context) { return MHAURUndoToTag(moduleOf(context)); }
ZOLERROR mha_redo(MHA_CONTEXT* context) { return MHAURRedoStep(moduleOf(context)); }
int mha_canUndo(const MHA_CONTEXT* context) { return MHAURGetUndoOpCount(context->undo.get()) != 0; }
int mha_canRedo(const MHA_CONTEXT* context) { return MHAURGetRedoOpCount(context->undo.get()) != 0; }
void mha_suspendUR(MHA_CONTEXT* context) { MHAURSuspendModule(context->undo.get()); }
void mha_resumeUR(MHA_CONTEXT* context) { MHAURResumeModule(context->undo.get()); }
void mha_enableUndo(MHA_CONTEXT* context) { MHAUREnableModule(context->undo.get(), 1); }
void mha_disableUndo(MHA_CONTEXT* context) { MHAUREnableModule(context->undo.get(), 0); }
void mha_purgeURStacks(MHA_CONTEXT* context) { MHAURPurgeUndoStack(context->undo.get()); }

ZOLERROR mha_addCustomUndoOp(MHA_CONTEXT* context, MHA_CUSTOMURDATA* record) {
  return MHAURAddCustomSegment(moduleOf(context), record);
}

ZOLERROR mha_createCustomURData(MHA_URFUNC undo, MHA_URFUNC redo, MHA_URDESTROYFUNC destroy, void* a, void* b, void* c,
                                MHA_CUSTOMURDATA** record) {
  if (record == nullptr) return ZOLERR_BAD_ARGUMENT;
  *record = allocate<MHA_CUSTOMURDATA>(undo, redo, destroy, a, b, c).release();
  return *record != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void mha_destroyCustomURData(MHA_CUSTOMURDATA* record) { destroy(record); }
