// The records behind the handles of the stream layer.
#pragma once

#include "fotoquel/graph/undo.h"
#include "foundation/cpp_helpers/list.h"

struct MHA_CONTEXT {
  fotoquel::Owned<IPL_ENGINE, ipl_destroyEngine> engine;
  fotoquel::Owned<MHAUR_MODULE, MHAURDestroy> undo;
  MHA_STREAM* renderingStream = nullptr;
};

struct MHA_FILTER {
  IPLFilter* filter;
  bool ownsFilter;
  uint32_t state = 0;
  MHA_STREAM* host = nullptr;
  MHA_STREAM* firstFeeder = nullptr;  ///< Heads the chain of streams whose connection point this is.
};

struct MHA_STREAM {
  MHA_CONTEXT* context;
  fotoquel::List<MHA_FILTER*> filters{};
  MHA_FILTER* insertPoint = nullptr;
  bool pinsJoined = false;
  bool rendering = false;

  fotoquel::List<MHA_STREAM*> inputs{};
  MHA_STREAM* host = nullptr;  ///< The stream that lists this one among its inputs.
  MHA_FILTER* connectionPoint = nullptr;
  MHA_FILTER* relayedPoint = nullptr;
  MHA_STREAM* nextFeeder = nullptr;

  UTIL_POINT blockShifts{MHA_DEFAULT_BLOCK_SHIFT_X, MHA_DEFAULT_BLOCK_SHIFT_Y};
  int32_t options = IPL_RENDER_NORMAL;
  uint8_t background[4]{};
};

namespace fotoquel {

/// The size of the list when it lacks the item.
template <class T>
size_t indexIn(const List<T*>& list, const T* item) {
  return static_cast<size_t>(std::ranges::find(list, item) - list.begin());
}

/// NULL outside the list, also for an index that wrapped below 0.
template <class T>
T* itemAt(const List<T*>& list, size_t index) {
  return index < list.size() ? list[index] : nullptr;
}

/// The border check of every call that must not come between the steps of a render.
inline ZOLERROR checkIdle(const MHA_STREAM* stream) {
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  return stream->context->renderingStream == nullptr ? ZOLERR_OK : ZOLERR_WRONG_STATE;
}

inline ZOLERROR recordEdit(MHA_STREAM& stream, MHAUR_TYPE type, MHA_FILTER* handle, uintptr_t value = 0) {
  return MHAURAddSegment(stream.context->undo.get(), type, &stream, handle, value);
}

inline uintptr_t asValue(MHA_FILTER* handle) { return reinterpret_cast<uintptr_t>(handle); }

/// Links the pins of the whole tree that a stream is in, unless they are linked.
ZOLERROR linkTree(MHA_STREAM& stream);

/// Unlinks them. A render of that tree cannot go on without them, and is aborted.
void unlinkTree(MHA_STREAM& stream);

/// Takes a stream off its host and its connection point, unrecorded.
void detachStream(MHA_STREAM& stream);

/// Inserts behind `previous`, or first when that is NULL, and leaves the insert point where it is.
ZOLERROR insertAfter(MHA_STREAM* stream, MHA_FILTER* previous, MHA_FILTER* handle);

/// mha_removeFilter for a handle that is in a stream, even during a render.
ZOLERROR removeFromHost(MHA_FILTER& handle);

}  // namespace fotoquel
