// Undo steps: making the filters that they own, and taking them back.
#include "fotoquel/graph/undo.h"

#include "foundation/cpp_helpers/scope_guard.h"
#include "session/effects/effect.h"
#include "session/screen/screen.h"

using namespace fotoquel;

namespace {

// Runs an edit with undo recording switched on. The guard suspends recording again on every way
// out, so edits made outside this function are not recorded by it.
template <class Edit>
ZOLERROR recorded(ORBA_SESSION& session, Edit edit) {
  mha_resumeUR(session.context.get());
  const ScopeGuard suspend([&] { mha_suspendUR(session.context.get()); });
  return edit(session.context.get());
}

// Adds a custom record to the current step. On failure only the record is destroyed and
// `fields.destroy` is not called, so the object in it still belongs to the caller.
ZOLERROR addRecord(ORBA_SESSION& session, const MHA_CUSTOMURDATA& fields) {
  Owned<MHA_CUSTOMURDATA, mha_destroyCustomURData> record;
  ZOL_TRY(mha_createCustomURData(fields.undo, nullptr, fields.destroy, fields.a, fields.b, fields.c, record.receive()));
  ZOL_TRY(recorded(session, [&](MHA_CONTEXT* context) { return mha_addCustomUndoOp(context, record.get()); }));
  // The context owns the record once it has been added.
  record.release();
  return ZOLERR_OK;
}

// Has the current step call Release(session, object) when it ends, be it undone or purged with the session.
template <auto Release>
ZOLERROR releaseWithStep(ORBA_SESSION& session, void* object) {
  // The lambdas capture nothing, so they convert to plain function pointers; session and object
  // travel in the record's fields a and b. The session must therefore outlive its undo steps.
  const auto undo = [](MHA_CONTEXT*, MHA_CUSTOMURDATA* record, int32_t) -> ZOLERROR {
    Release(*static_cast<ORBA_SESSION*>(record->a), record->b);
    return ZOLERR_OK;
  };
  const auto purge = [](MHA_CONTEXT*, MHA_CUSTOMURDATA* record) {
    Release(*static_cast<ORBA_SESSION*>(record->a), record->b);
    mha_destroyCustomURData(record);
  };
  return addRecord(session, {.undo = undo, .destroy = purge, .a = &session, .b = object});
}

void releaseFilter(ORBA_SESSION& session, void* filter) {
  if (session.effect.filter == filter) session.effect.filter = nullptr;  // A module may revert its own open effect.
  mha_destroyFilter(static_cast<MHA_FILTER*>(filter));
}

void releaseParams(ORBA_SESSION&, void* params) { oslmem_free(params); }
// Drops the last entry, whichever object it belongs to. This fits because steps are undone newest
// first, the reverse of the order in which entries are appended.
void releaseAnalysis(ORBA_SESSION& session, void*) { session.analyses.truncate(session.analyses.size() - 1); }

// The record holds the filter in a, the saved block in b and the owner's pointer in c. The saved
// block goes back into the owner's pointer, the block it replaces is freed, and the filter then
// gets the restored one.
ZOLERROR _undoInternalFilterUpdate(MHA_CONTEXT*, MHA_CUSTOMURDATA* record, int32_t) {
  oslmem_free(std::exchange(*static_cast<void**>(record->c), record->b));
  return mha_setParams(static_cast<MHA_FILTER*>(record->a), record->b);
}

// A purged step was not undone, so the saved block never went back to its owner and is freed here.
void _purgeInternalFilterUpdate(MHA_CONTEXT*, MHA_CUSTOMURDATA* record) {
  oslmem_free(record->b);
  mha_destroyCustomURData(record);
}

// The preview ends before the graph changes. The session is told of the change even if the undo
// fails, and the undo's own result is returned.
ZOLERROR undoStep(ORBA_SESSION& session) {
  ZOL_TRY(_dsoDeactivate(session));
  const ZOLERROR result = mha_undo(session.context.get());
  _onSessionChanged(session);
  return result;
}

// Undo is refused while it is blocked, while an effect with a filter is open, or during a render.
bool undoIsBlocked(const ORBA_SESSION& session) {
  return session.undoBlocked || session.effect.filter != nullptr || session.render != nullptr;
}

}  // namespace

// If this fails, `saved` still belongs to the caller.
ZOLERROR fotoquel::_addURInternalFilterUpdate(ORBA_SESSION& session, MHA_FILTER* filter, void* saved, void** slot) {
  return addRecord(
      session,
      {.undo = _undoInternalFilterUpdate, .destroy = _purgeInternalFilterUpdate, .a = filter, .b = saved, .c = slot});
}

ZOLERROR xmif_beginRevertableAction(ORBA_SESSION* session) {
  ZOL_TRY(checkIdle(session));
  return recorded(*session, mha_setUndoStep);
}

// Skips the check of undoIsBlocked(), so a step can be taken back while its effect is open. The
// result of the undo itself is dropped.
ZOLERROR xmif_revertAction(ORBA_SESSION* session) {
  ZOL_TRY(checkIdle(session));
  undoStep(*session);
  return ZOLERR_OK;
}

ZOLERROR xmif_createFilter(ORBA_SESSION* session, IPL_CONSTRUCT* construct, MHA_FILTER** filter) {
  if (construct == nullptr || filter == nullptr) return ZOLERR_BAD_ARGUMENT;
  *filter = nullptr;
  ZOL_TRY(checkIdle(session));
  OwnedFilterHandle made;
  ZOL_TRY(_createFilter(*session, construct, made));
  // Recorded before the filter is inserted anywhere. As undo runs backwards, the filter leaves the
  // stream first and is destroyed afterwards.
  ZOL_TRY(releaseWithStep<releaseFilter>(*session, made.get()));
  *filter = made.release();
  return ZOLERR_OK;
}

// Enters the filter in the list of analyses, inserts it into the user stream and, if asked, starts
// its preview. A running preview is ended first.
ZOLERROR xmif_insertFilter(ORBA_SESSION* session, MHA_FILTER* filter, int preview) {
  if (filter == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  ZOL_TRY(_dsoDeactivate(*session));

  IPLFilter* object = mha_getIPLFilter(filter);
  ZOL_TRY(session->analyses.append({object, object->slots.OnAnalyze}));
  // Covers the moment when the entry exists but no record removes it yet. Once the record is added
  // the step does so, and the guard must be dismissed or the entry would be removed twice.
  ScopeGuard forget([&] { releaseAnalysis(*session, nullptr); });
  ZOL_TRY(releaseWithStep<releaseAnalysis>(*session, nullptr));
  forget.dismiss();

  ZOL_TRY(recorded(
      *session, [&](MHA_CONTEXT*) { return mha_insertFilter(session->userStream.get(), filter, MHA_INSERT_BEFORE); }));
  if (preview != 0) _dsoActivate(*session, filter);
  _onSessionChanged(*session);
  return ZOLERR_OK;
}

// Sets the parameters, has the newest effect analysed again where needed and ends the preview of
// any other filter.
ZOLERROR xmif_setFilterParams(ORBA_SESSION* session, MHA_FILTER* filter, void* params, int record) {
  if (filter == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(session));
  _dsoExitZoomPanBlock(*session);
  ZOL_TRY(mha_setParams(filter, params));
  reanalyzeNewestEffect(*session, IPLFILTER_ANALYZE_ON_CHANGE);
  _onSessionChanged(*session);
  // The preview's canvas holds the work of every other effect.
  if (filter != session->previewFilter) ZOL_TRY(stopPreview(*session));
  // Comes last, so the step takes the block only when all else has succeeded. The step frees it
  // when it ends, so `params` must come from the matching allocator. Null parameters leave nothing
  // to free.
  return record != 0 && params != nullptr ? releaseWithStep<releaseParams>(*session, params) : ZOLERR_OK;
}

ZOLERROR orba_canUndo(ORBA_SESSION* session, int* canUndo) {
  if (session == nullptr || canUndo == nullptr) return ZOLERR_BAD_ARGUMENT;
  *canUndo = !undoIsBlocked(*session) && mha_canUndo(session->context.get());
  return ZOLERR_OK;
}

ZOLERROR orba_undo(ORBA_SESSION* session) {
  if (session == nullptr) return ZOLERR_BAD_ARGUMENT;
  return undoIsBlocked(*session) ? ZOLERR_WRONG_STATE : undoStep(*session);
}

// Undoes step by step until none is left. A failing undo ends the loop with its error. A session
// where undo is blocked reports that it cannot undo, so the call then succeeds without changing
// anything.
ZOLERROR orba_undoAll(ORBA_SESSION* session) {
  for (int canUndo = 0;;) {
    ZOL_TRY(orba_canUndo(session, &canUndo));
    if (canUndo == 0) return ZOLERR_OK;
    ZOL_TRY(orba_undo(session));
  }
}
