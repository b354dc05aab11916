// What the effect modules are made from.
#pragma once

#include <type_traits>

#include "session/session.h"

namespace fotoquel {

/// An effect is a filter class, and whether screens preview it.
struct EffectClass {
  uint32_t id;
  IPL_CONSTRUCT* construct;
  bool preview = false;
};

/// Which filter an application changes. The last two make a new one when there is none.
enum class EffectTarget { kNewFilter, kNewestEffect, kAnyEffect };

/// Applies an effect with `params`: NULL for the defaults, else an oslmem block that the undo step takes on success.
ZOLERROR _applyStdEffect(ORBA_SESSION* session, const EffectClass& effect, EffectTarget target, void* params,
                         MHA_FILTER** filter);

/// Opens an effect, with a copy of the first `paramsSize` bytes of its filter's defaults as the parameter block.
ZOLERROR _genericBeginEffect(ORBA_SESSION* session, const EffectClass& effect, size_t paramsSize);
ZOLERROR _genericEndEffect(ORBA_SESSION* session, const EffectClass& effect);

/// The body of a set function: lets `change` edit the open effect's parameters and hands them to its filter.
template <class Params, class Change>
ZOLERROR changeEffect(ORBA_SESSION* session, const EffectClass& effect, Change change) {
  ZOL_TRY(checkIdle(session));
  const XMIF_EFFECT* open = xmif_getCurrentEffect(session);
  if (open == nullptr || open->effectId != effect.id || open->params == nullptr) return ZOLERR_WRONG_STATE;
  change(*static_cast<Params*>(open->params));
  return xmif_setFilterParams(session, open->filter, open->params, 0);
}

/// The same, for an effect whose set function replaces all parameters.
template <class Params>
ZOLERROR setEffect(ORBA_SESSION* session, const EffectClass& effect, const Params& params) {
  return changeEffect<Params>(session, effect, [&](Params& block) { block = params; });
}

/// Makes undoing the current step give `filter` the `saved` parameters again, which then replace those in `*slot`.
/// On success the step owns `saved`. Both blocks come from oslmem.
ZOLERROR _addURInternalFilterUpdate(ORBA_SESSION& session, MHA_FILTER* filter, void* saved, void** slot);

/// Hands an object over to the session, which ends the newest first; or takes it back.
ZOLERROR _takeOwnership(ORBA_SESSION& session, void* object, void (*destroy)(void*));
void _releaseOwnership(ORBA_SESSION& session, const void* object);

}  // namespace fotoquel
