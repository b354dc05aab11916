// What the library's kinds of session source are made from.
#pragma once

#include "graph/handles.h"
#include "session/handles.h"

namespace fotoquel {

/// Sets the main decoder's mode, which a decoder made anew after a failed preparation takes over.
void setJpegDecodeMode(QXSESSIONSOURCEVOSKEL& jpeg, uint32_t mode);

/// Empties a decoder's cache, whose blocks keep the coefficients of the mode that they were decoded in.
void forgetDecodedBlocks(VOSKEL_DECODER* decoder);

/// Whether the source filter leaves the index to the render's blocks, which then need no steps of their own before.
bool indexesOnTheWay(const QXSESSIONSOURCEVOSKEL& jpeg);

/// Puts a new main decoder in the place of one whose preparation failed, whoever prepared it: a render's source filter
/// prepares it by itself where the session does not.
ZOLERROR renewFailedDecoder(QXSESSIONSOURCEVOSKEL& jpeg);

/// ZOLERR_ENDED_EARLY once the main decoder is prepared over data that ends early, whichever render prepared it.
ZOLERROR preparedOutcome(const QXSESSIONSOURCEVOSKEL& jpeg);

/// The base of each kind's context.
struct FilterSource {
  OwnedFilter filter;

  ZOLERROR construct(IPL_CONSTRUCT* constructor, const void* params) {
    filter.reset(constructor());
    return filter ? setParams(params) : ZOLERR_NO_MEMORY;
  }

  ZOLERROR setParams(const void* params) const { return filter->slots.SetParams(filter.get(), params); }
};

template <class Kind>
Kind& contextOf(QXSESSIONSOURCE* source) {
  return *static_cast<Kind*>(qxsessionsource_context(source));
}

/// A source whose context is a Kind, which `setUp` fills in. `table` holds the slots beyond the first two.
template <class Kind, class SetUp>
ZOLERROR createSource(QXSESSIONSOURCE_INTERFACE table, QXSESSIONSOURCE** source, SetUp setUp) {
  if (source == nullptr) return ZOLERR_BAD_ARGUMENT;
  *source = nullptr;
  table.destroyContext = [](QXSESSIONSOURCE* self) { contextOf<Kind>(self).~Kind(); };
  table.getFilter = [](QXSESSIONSOURCE* self, IPLFilter** filter) -> ZOLERROR {
    *filter = contextOf<Kind>(self).filter.get();
    return ZOLERR_OK;
  };
  OwnedSessionSource made;
  ZOL_TRY(qxsessionsource_create(&table, sizeof(Kind), made.receive()));
  ZOL_TRY(setUp(*new (qxsessionsource_context(made.get())) Kind{}));
  *source = made.release();
  return ZOLERR_OK;
}

}  // namespace fotoquel
