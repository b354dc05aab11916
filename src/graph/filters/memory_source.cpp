/*
 * Serves the blocks of a picture that stays in the caller's memory. Two constructors build the
 * same filter and differ only in `SetParams`: the memory variant wraps its parameters in a bitmap
 * view and hands that to the bitmap variant. Setting parameters fixes the size, the allowed
 * working modes and the view; rendering then looks up a block reader for the pair of picture mode
 * and working mode and lets it fill the block.
 */
#include "graph/engine/memory_layout.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"
#include "pixel/converter_table.h"

using namespace fotoquel;

namespace {

struct MemorySource : Filter<IPLSRCBITMAP_PARAMS> {
  QXBITMAP view;  ///< Has no size until a picture is accepted.
  BlockReader reader;
  UTIL_COLORMODE readerMode;  ///< The working mode that `reader` was chosen for.
};

// Narrows the modes to AYUV4444 only if the picture has a reader for that mode and none for
// ARGB8888. With no reader for either, all packed modes stay allowed and rendering reports the
// failure.
uint32_t workingModesFor(UTIL_COLORMODE mode) {
  const bool onlyAyuv =
      !findBlockReader(mode, UTIL_COLORMODE_ARGB8888) && findBlockReader(mode, UTIL_COLORMODE_AYUV4444);
  return onlyAyuv ? int{UTIL_COLORMODE_AYUV4444} : IPL_MODES_PACKED;
}

IPLFilter* construct(IPL_SETPARAMS* setParams) {
  return constructFilter<MemorySource>({.name = "Source Memory",
                                        .typeId = IPLSRCMEMORY_TYPEID,
                                        .kind = IPLFILTER_SOURCE,
                                        .slots = {.Destruct = IPLSrcMemory_Destruct,
                                                  .SetParams = setParams,
                                                  .OnRenderResponse = IPLSrcMemory_OnRenderResponse}});
}

}  // namespace

IPLFilter* IPLSrcMemory_Construct() { return construct(IPLSrcMemory_SetParams); }
IPLFilter* IPLSrcBitmap_Construct() { return construct(IPLSrcBitmap_SetParams); }
void IPLSrcMemory_Destruct(IPLFilter* filter) { destructFilter<MemorySource>(filter); }

ZOLERROR IPLSrcBitmap_SetParams(IPLFilter* filter, const void* params) {
  MemorySource& self = storeParams<MemorySource>(filter, params);
  // The parameters may point at the filter's own view.
  const QXBITMAP bitmap = self.params.bitmap != nullptr ? *self.params.bitmap : QXBITMAP{};
  // Clearing the view first means that a rejected picture leaves no old one behind: with a width
  // of 0, the bounds check in the render response turns blocks away.
  self.view = {};
  // The new picture may have another colour mode, so the cached reader must be looked up again
  // even if the working mode stays the same.
  self.readerMode = UTIL_COLORMODE_NONE;
  if (params == nullptr) return ZOLERR_OK;
  if (!isUsableBitmap(bitmap)) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(setSourceSize(self, bitmap.width, bitmap.height));
  self.modeMask = workingModesFor(bitmap.colorMode);
  self.view = bitmap;
  // The copy only borrows the pixels, so it must not carry the claim to own them.
  self.view.ownedData = nullptr;
  // From here on the parameters no longer depend on the caller's bitmap structure, which may go
  // away after the call.
  self.params.bitmap = &self.view;
  return ZOLERR_OK;
}

ZOLERROR IPLSrcMemory_SetParams(IPLFilter* filter, const void* params) {
  if (params == nullptr) return IPLSrcBitmap_SetParams(filter, nullptr);
  const auto& memory = *static_cast<const IPLSRCMEMORY_PARAMS*>(params);
  // A failure here or in the next step returns before the filter is touched, so the earlier
  // picture stays in place.
  ZOL_TRY(checkSourceSize(memory.width, memory.height));
  QXBITMAP view;
  ZOL_TRY(viewOfMemory(memory, view));
  const IPLSRCBITMAP_PARAMS bitmap{&view};
  const ZOLERROR result = IPLSrcBitmap_SetParams(filter, &bitmap);
  // The bitmap variant stores its parameters before it checks them, so after a failure they would
  // still point at the local `view`.
  if (ZOL_FAILED(result)) filterAs<MemorySource>(filter).params.bitmap = nullptr;
  return result;
}

ZOLERROR IPLSrcMemory_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD*) {
  MemorySource& self = filterAs<MemorySource>(filter);
  const UTIL_RECT& rect = out->rect;
  // `rect` counts reduced pixels. With a step of 2 and a picture 101 wide, a block ending at
  // column 50 reads column 100 and fits; column 51 would need 102 and is refused.
  const int32_t step = decimationOf(*out);
  // The scaled viewport may date from before the picture was exchanged.
  if ((rect.x + rect.width - 1) * step >= self.view.width || (rect.y + rect.height - 1) * step >= self.view.height)
    return ZOLERR_WRONG_STATE;
  // The lookup runs only when the working mode differs from that of the last block. A null result
  // is kept too, and fails each block until the mode or the picture changes.
  if (std::exchange(self.readerMode, self.workingMode) != self.workingMode)
    self.reader = findBlockReader(self.view.colorMode, self.workingMode);
  if (self.reader == nullptr) return ZOLERR_FAILED;
  self.reader(self.view, out->data, rect, static_cast<uint8_t>(step));
  return ZOLERR_OK;
}
