// Contexts, streams, and the edits of a stream's list of filters.
#include "graph/streams/streams.h"

using namespace fotoquel;

namespace {

size_t insertIndex(const MHA_STREAM& stream, int32_t mode) {
  const size_t count = stream.filters.size();
  if (mode == MHA_INSERT_AT_END) return count;
  const size_t point = indexIn(stream.filters, stream.insertPoint);
  // The insert point is NULL or not in this list, so the filter goes first. Otherwise, in A, B, C
  // with the point at B, MHA_INSERT_BEFORE gives 1, MHA_INSERT_AFTER gives 2, and other modes give
  // 0.
  if (point == count) return 0;
  if (mode == MHA_INSERT_BEFORE) return point;
  return mode == MHA_INSERT_AFTER ? point + 1 : 0;
}

// Undoes membership only: pins and undo are the caller's business, and the handle must be in the
// list.
void takeOut(MHA_STREAM& stream, MHA_FILTER& handle) {
  stream.filters.erase(indexIn(stream.filters, &handle));
  handle.host = nullptr;
  // Runs after the erase, so the insert point moves to the last remaining filter, or to NULL in an
  // emptied list.
  if (stream.insertPoint == &handle) stream.insertPoint = mha_getEndFilter(&stream);
  for (MHA_STREAM* input : stream.inputs) {
    if (input->relayedPoint == &handle) input->relayedPoint = nullptr;
  }
}

MHA_FILTER* neighbour(const MHA_FILTER* handle, ptrdiff_t distance) {
  if (handle == nullptr || handle->host == nullptr) return nullptr;
  // For the first filter, index 0 with distance -1 wraps to the largest size_t, which itemAt
  // answers with NULL.
  return itemAt(handle->host->filters, indexIn(handle->host->filters, handle) + distance);
}

}  // namespace

ZOLERROR fotoquel::removeFromHost(MHA_FILTER& handle) {
  MHA_STREAM& stream = *handle.host;
  // Must come before the list changes, as split() walks the list to find the pins to unlink.
  if (stream.pinsJoined) unlinkTree(stream);
  // Read while the handle still has a host. Undo puts the filter back behind this one, or first
  // when it is NULL.
  MHA_FILTER* previous = mha_getPreviousFilter(&handle);
  takeOut(stream, handle);
  return recordEdit(stream, MHAUR_FILTER_REMOVED, &handle, asValue(previous));
}

ZOLERROR mha_init(MHA_CONTEXT** context) {
  if (context == nullptr) return ZOLERR_BAD_ARGUMENT;
  *context = nullptr;
  Owned<MHA_CONTEXT> made = allocate<MHA_CONTEXT>();
  if (!made) return ZOLERR_NO_MEMORY;
  // Until the release below, `made` owns everything, so an early return frees it and the caller's
  // pointer stays NULL.
  ZOL_TRY(ipl_createEngine(made->engine.receive()));
  ZOL_TRY(MHAURInit(made.get(), made->undo.receive()));
  *context = made.release();
  return ZOLERR_OK;
}

void mha_destroy(MHA_CONTEXT* context) {
  if (context == nullptr) return;
  if (context->renderingStream != nullptr) mha_renderAbort(context->renderingStream);
  // Purged while the context is still whole, because the destroy callbacks of custom records
  // receive it.
  mha_purgeURStacks(context);
  destroy(context);
}

ZOLERROR mha_createStream(MHA_CONTEXT* context, MHA_STREAM** stream) {
  if (context == nullptr || stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  *stream = allocate<MHA_STREAM>(context).release();
  return *stream != nullptr ? ZOLERR_OK : ZOLERR_NO_MEMORY;
}

void mha_destroyStream(MHA_STREAM* stream) {
  if (stream == nullptr) return;
  // Done while the stream still has its host, so that rootOf reaches the whole tree.
  if (stream->pinsJoined) unlinkTree(*stream);
  detachStream(*stream);
  while (!stream->inputs.empty()) detachStream(*stream->inputs.back());
  // The filters are not destroyed with their stream; they become free to enter another one.
  for (MHA_FILTER* handle : stream->filters) handle->host = nullptr;
  destroy(stream);
}

MHA_CONTEXT* mha_getStreamEnvironment(const MHA_STREAM* stream) { return stream->context; }
MHA_FILTER* mha_getInsertPoint(const MHA_STREAM* stream) { return stream->insertPoint; }
MHA_FILTER* mha_getStartFilter(const MHA_STREAM* stream) { return itemAt(stream->filters, 0); }
MHA_FILTER* mha_getEndFilter(const MHA_STREAM* stream) { return itemAt(stream->filters, stream->filters.size() - 1); }
MHA_FILTER* mha_getPreviousFilter(const MHA_FILTER* handle) { return neighbour(handle, -1); }
MHA_FILTER* mha_getNextFilter(const MHA_FILTER* handle) { return neighbour(handle, 1); }
int32_t mha_getFilterCount(const MHA_STREAM* stream) { return static_cast<int32_t>(stream->filters.size()); }
int mha_streamIsEmpty(const MHA_STREAM* stream) { return stream->filters.empty(); }

ZOLERROR mha_setInsertPoint(MHA_STREAM* stream, MHA_FILTER* handle) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The segment carries the new point as its handle and the old one as its value: redo uses the
  // first, undo the second.
  return recordEdit(*stream, MHAUR_INSERT_POINT, handle, asValue(std::exchange(stream->insertPoint, handle)));
}

ZOLERROR mha_insertFilter(MHA_STREAM* stream, MHA_FILTER* handle, int32_t mode) {
  if (handle == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(stream));
  // A handle is in one stream at a time, as it has a single host.
  if (handle->host != nullptr) return ZOLERR_WRONG_STATE;
  if (stream->pinsJoined) unlinkTree(*stream);
  // If the list cannot grow, the call ends before the handle gets a host, and the handle stays
  // free.
  ZOL_TRY(stream->filters.insert(insertIndex(*stream, mode), handle));
  handle->host = stream;
  const ZOLERROR recorded = recordEdit(*stream, MHAUR_FILTER_INSERTED, handle, static_cast<uintptr_t>(mode));
  // An insert that undo could not take back is not kept.
  if (ZOL_FAILED(recorded)) takeOut(*stream, *handle);
  return recorded;
}

// Refuses during a render of the context, whereas removeFromHost would abort a render that uses
// this tree.
ZOLERROR mha_removeFilter(MHA_STREAM* stream, MHA_FILTER* handle) {
  ZOL_TRY(checkIdle(stream));
  return handle != nullptr && handle->host == stream ? removeFromHost(*handle) : ZOLERR_NOT_FOUND;
}

ZOLERROR mha_removeAllFilters(MHA_STREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOLERROR result = ZOLERR_OK;
  while (!stream->filters.empty()) result = removeFromHost(*stream->filters.back());
  return result;
}

ZOLERROR mha_destroyAllFilters(MHA_STREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  const MHAUR_MODULE* undo = stream->context->undo.get();
  while (MHA_FILTER* handle = mha_getEndFilter(stream)) {
    // While the module is suspended or no step is open, a removal records nothing. The count then
    // stays equal and the older undo steps survive.
    const int32_t segments = MHAURGetUndoOpCount(undo);
    const ZOLERROR result = removeFromHost(*handle);
    // Undo must not bring back a handle that is gone, and only its failure to record can fail the removal.
    if (ZOL_FAILED(result) || MHAURGetUndoOpCount(undo) != segments) mha_purgeURStacks(stream->context);
    mha_destroyFilter(handle);
    // Checked after the handle is destroyed, so that a failure does not leave it outside any
    // stream. The filters not yet reached stay in the list.
    ZOL_TRY(result);
  }
  return ZOLERR_OK;
}

ZOLERROR mha_replaceFilter(MHA_FILTER* old, MHA_FILTER* replacement) {
  if (old == nullptr || replacement == nullptr) return ZOLERR_BAD_ARGUMENT;
  MHA_STREAM* stream = old->host;
  if (stream == nullptr) return ZOLERR_NOT_FOUND;
  // A filter may replace itself: the removal clears its host, and the insert accepts it again.
  if (replacement != old && replacement->host != nullptr) return ZOLERR_WRONG_STATE;
  // Replacing B by X in A, B, C remembers A, leaves A, C, and then inserts X behind A.
  MHA_FILTER* previous = mha_getPreviousFilter(old);
  ZOL_TRY(mha_removeFilter(stream, old));
  return insertAfter(stream, previous, replacement);
}

ZOLERROR fotoquel::insertAfter(MHA_STREAM* stream, MHA_FILTER* previous, MHA_FILTER* handle) {
  if (previous == nullptr) return mha_insertFilter(stream, handle, MHA_INSERT_AT_START);
  MHA_FILTER* savedPoint = stream->insertPoint;
  // mha_insertFilter places relative to the insert point, so the point is borrowed for the call.
  // It is put back even when the insert fails, and the insert's error takes precedence.
  ZOLERROR result = mha_setInsertPoint(stream, previous);
  if (!ZOL_FAILED(result)) result = mha_insertFilter(stream, handle, MHA_INSERT_AFTER);
  const ZOLERROR restored = mha_setInsertPoint(stream, savedPoint);
  return ZOL_FAILED(result) ? result : restored;
}

ZOLERROR mha_replaceEndFilter(MHA_STREAM* stream, MHA_FILTER* handle) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  MHA_FILTER* end = mha_getEndFilter(stream);
  return end != nullptr ? mha_replaceFilter(end, handle) : mha_insertFilter(stream, handle, MHA_INSERT_AT_END);
}
