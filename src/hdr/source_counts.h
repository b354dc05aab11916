// The counts of sources at which the fusion object and the merge object change their ways.
#pragma once

#include <cstdint>

namespace fotoquel {

/// Three sources and more are fused in a pyramid; two are blended through one mask.
inline constexpr uint32_t kFusedSources = 3;

/// A weighting table with a context serves exactly this many sources, a dark, a middle and a bright one.
inline constexpr uint32_t kContextSources = 3;

}  // namespace fotoquel
