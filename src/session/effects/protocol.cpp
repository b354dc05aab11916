// Opening, applying and closing effects.
#include <cstring>

#include "foundation/cpp_helpers/scope_guard.h"
#include "session/effects/effect.h"
#include "session/screen/screen.h"

using namespace fotoquel;

namespace {

// The chain of effects ends at `lastBridge`, so the filter just before it is the latest one.
MHA_FILTER* newestEffect(const ORBA_SESSION& session) { return mha_getPreviousFilter(session.lastBridge.get()); }

// A target of kNewFilter ends in the default case, and the null result makes _applyStdEffect
// create a filter. Looking for any effect also stops the preview, as xmif_getFilterIfAdded does.
MHA_FILTER* findFilter(ORBA_SESSION* session, uint32_t id, EffectTarget target) {
  switch (target) {
    case EffectTarget::kNewestEffect: return xmif_getFilterIfCurrent(session, id);
    case EffectTarget::kAnyEffect: return xmif_getFilterIfAdded(session, id);
    default: return nullptr;
  }
}

ZOLERROR setBlock(ORBA_SESSION* session, bool ORBA_SESSION::*flag, bool block) {
  if (session == nullptr) return ZOLERR_BAD_ARGUMENT;
  session->*flag = block;
  return ZOLERR_OK;
}

}  // namespace

namespace fotoquel {

// Finds or creates the filter and gives it the parameters, all within one undo step. On success a
// non-null `params` belongs to that step; on failure it stays with the caller. `filter` is written
// only on success.
ZOLERROR _applyStdEffect(ORBA_SESSION* session, const EffectClass& effect, EffectTarget target, void* params,
                         MHA_FILTER** filter) {
  ZOL_TRY(checkIdle(session));
  MHA_FILTER* changed = findFilter(session, effect.id, target);
  // A change of the newest effect joins the step that made it.
  const bool newStep = changed == nullptr || target != EffectTarget::kNewestEffect;
  if (newStep) ZOL_TRY(xmif_beginRevertableAction(session));
  // From here on each failure takes the current step back, including a filter that was created in
  // it.
  ScopeGuard revert([&] { xmif_revertAction(session); });
  if (changed == nullptr) {
    ZOL_TRY(xmif_createFilter(session, effect.construct, &changed));
    ZOL_TRY(xmif_insertFilter(session, changed, effect.preview));
  }
  // The last argument records the parameters, so that the step frees them when it ends.
  ZOL_TRY(xmif_setFilterParams(session, changed, params, 1));
  revert.dismiss();
  *filter = changed;
  return ZOLERR_OK;
}

ZOLERROR _genericBeginEffect(ORBA_SESSION* session, const EffectClass& effect, size_t paramsSize) {
  ZOL_TRY(checkIdle(session));
  // Only one effect can be open at a time.
  if (xmif_getCurrentEffect(session) != nullptr) return ZOLERR_WRONG_STATE;
  OwnedArray<uint8_t> params;
  // Allocated before the filter exists, so that no step after the filter's creation can fail and
  // leave it behind without an open effect.
  ZOL_TRY(params.allocate(paramsSize));
  MHA_FILTER* filter = nullptr;
  ZOL_TRY(_applyStdEffect(session, effect, EffectTarget::kNewFilter, nullptr, &filter));
  // Copies the block the new filter holds, so the open effect starts from the values in force.
  // `paramsSize` must match the effect's parameter type.
  std::memcpy(params.data(), mha_getIPLFilter(filter)->paramBlock, paramsSize);
  session->effect = {session, filter, params.release(), effect.id};
  return ZOLERR_OK;
}

// Closing an effect that is not the open one does nothing and succeeds. If the preview cannot be
// ended, the effect stays open. Success also lifts a block on undo.
ZOLERROR _genericEndEffect(ORBA_SESSION* session, const EffectClass& effect) {
  if (session == nullptr) return ZOLERR_BAD_ARGUMENT;
  const XMIF_EFFECT* open = xmif_getCurrentEffect(session);
  if (open == nullptr || open->effectId != effect.id) return ZOLERR_OK;
  ZOL_TRY(_dsoDeactivate(*session));
  // Must come before the unregistering, which clears the pointer without freeing the block.
  oslmem_free(open->params);
  xmif_unregCurrentEffect(session);
  return xmif_blockUndo(session, 0);
}

ZOLERROR _takeOwnership(ORBA_SESSION& session, void* object, void (*destroy)(void*)) {
  return session.ownedData.append({object, destroy});
}

// Forgets the entry without calling its destroy function. An object that is not listed is ignored.
void _releaseOwnership(ORBA_SESSION& session, const void* object) {
  const OwnedData* entry = std::ranges::find(session.ownedData, object, &OwnedData::object);
  if (entry != session.ownedData.end()) session.ownedData.erase(entry - session.ownedData.begin());
}

}  // namespace fotoquel

// The `session` field tells whether an effect is open, not its filter, so an effect registered by
// id alone counts as well.
XMIF_EFFECT* xmif_getCurrentEffect(ORBA_SESSION* session) {
  return session != nullptr && session->effect.session != nullptr ? &session->effect : nullptr;
}

ZOLERROR xmif_regAsCurrentEffect(ORBA_SESSION* session, uint32_t effectId) {
  ZOL_TRY(checkIdle(session));
  // The parameter block of an open effect would be taken for one of this other class.
  if (session->effect.params != nullptr && session->effect.effectId != effectId) return ZOLERR_WRONG_STATE;
  // Sets only the session and the id; the filter and parameters of an open effect of the same
  // class are kept.
  session->effect.session = session;
  session->effect.effectId = effectId;
  return ZOLERR_OK;
}

void xmif_unregCurrentEffect(ORBA_SESSION* session) {
  if (session != nullptr) session->effect = {};
}

ZOLERROR xmif_endRevertableAction(ORBA_SESSION*) { return ZOLERR_OK; }
ZOLERROR xmif_onPreApplyEffect(ORBA_SESSION*) { return ZOLERR_OK; }
ZOLERROR xmif_onPostApplyEffect(ORBA_SESSION*) { return ZOLERR_OK; }

// A filter in preview comes before the newest effect. If that one is of another class the result
// is null, without a look at older effects.
MHA_FILTER* xmif_getFilterIfCurrent(ORBA_SESSION* session, uint32_t effectId) {
  if (session == nullptr) return nullptr;
  MHA_FILTER* filter = session->previewFilter != nullptr ? session->previewFilter : newestEffect(*session);
  return mha_getTypeID(filter) == effectId ? filter : nullptr;
}

// Stops the preview even when no such filter is found. The search runs from the newest effect
// backwards, so the latest of several filters of this class is returned.
MHA_FILTER* xmif_getFilterIfAdded(ORBA_SESSION* session, uint32_t effectId) {
  if (session == nullptr || ZOL_FAILED(stopPreview(*session))) return nullptr;
  MHA_FILTER* filter = newestEffect(*session);
  while (filter != nullptr && mha_getTypeID(filter) != effectId) filter = mha_getPreviousFilter(filter);
  return filter;
}

ZOLERROR xmif_blockUndo(ORBA_SESSION* session, int block) {
  return setBlock(session, &ORBA_SESSION::undoBlocked, block != 0);
}

ZOLERROR xmif_blockZoom(ORBA_SESSION* session, int block) {
  // Only 1 blocks, whereas xmif_blockUndo takes every value but 0 as a block.
  return setBlock(session, &ORBA_SESSION::zoomBlocked, block == 1);
}

ZOLERROR xmif_blockPan(ORBA_SESSION* session, int block) {
  return setBlock(session, &ORBA_SESSION::panBlocked, block == 1);
}
