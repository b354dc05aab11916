// What every filter class is made from. filters/color_modes.cpp is a short example.
#pragma once

#include <span>

#include "fotoquel/graph/filter.h"
#include "foundation/cpp_helpers/owned.h"
#include "foundation/cpp_helpers/plane.h"

namespace fotoquel {

/// The base of a class's object, which adds its own fields: `struct Tint : Filter<TINT_PARAMS> { ... };`.
/// They begin as zero, and those that own something are released with the object.
template <class P>
struct Filter : IPLFilter {
  using Params = P;
  Params params;
};

/// The facts in which classes differ. Slots left out get their defaults.
struct FilterClass {
  const char* name;
  uint32_t typeId;
  IPLFILTER_KIND kind = IPLFILTER_FILTER;
  uint32_t modeMask = IPL_MODES_PACKED;
  ZOLFIXED analyzeScale = ZOLFIXED_ONE;
  bool scaling = false;
  bool wantsEdgeExtension = false;
  bool sizePassesThrough = true;
  uint32_t engineBits = 0;
  uint8_t maxDecimation = IPL_MAX_DECIMATION;
  IPLFILTER_SLOTS slots;
};

/// Makes a zero-filled object one of the class, with its default parameters. On failure it is destructed.
IPLFilter* setUpFilter(IPLFilter* filter, const FilterClass& filterClass);

/// The body of a Construct function.
template <class T>
IPLFilter* constructFilter(const FilterClass& filterClass) {
  T* filter = allocate<T>().release();
  return filter != nullptr ? setUpFilter(filter, filterClass) : nullptr;
}

/// The body of a Destruct function.
template <class T>
void destructFilter(IPLFilter* filter) {
  destroy(static_cast<T*>(filter));
}

/// The object behind a member function's first argument.
template <class T>
T& filterAs(IPLFilter* filter) {
  return *static_cast<T*>(filter);
}

/// The start of a SetParams function: stores the caller's parameters, or the defaults, and marks the filter changed.
template <class T>
T& storeParams(IPLFilter* filter, const void* params, const typename T::Params& defaults = {}) {
  T& self = filterAs<T>(filter);
  self.params = params != nullptr ? *static_cast<const typename T::Params*>(params) : defaults;
  self.paramBlock = &self.params;
  self.slots.SetFlag(filter, IPLFILTER_CHANGED);
  return self;
}

/// A block of a packed working mode. `Pixel` is any type of four bytes: uint32_t, Argb or Ayuv.
template <class Pixel = uint32_t>
Plane<Pixel> blockOf(const IPL_PINRECORD& record) {
  static_assert(sizeof(Pixel) == sizeof(uint32_t));
  return {reinterpret_cast<Pixel*>(record.data), record.rect.width, record.rect.height, record.rect.width};
}

/// The same block as one run of pixels.
template <class Pixel = uint32_t>
std::span<Pixel> pixelsOf(const IPL_PINRECORD& record) {
  return {blockOf<Pixel>(record).data, static_cast<size_t>(record.rect.width) * record.rect.height};
}

/// Hands the input's block on as the output, which costs no copy. The filter may change it in place.
inline ZOLERROR passBlockOn(IPL_PINRECORD* out, IPL_PINRECORD* in) {
  return IPLFilter_OnRenderResponse(nullptr, out, in);
}

}  // namespace fotoquel
