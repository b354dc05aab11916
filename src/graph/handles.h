// Owners of the filter graph's handles.
#pragma once

#include "fotoquel/graph/filter_stream.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

// The function comes from the filter's own slots, so one deleter fits filters of different
// classes. The filter must not be null.
inline void destructAnyFilter(IPLFilter* filter) { filter->slots.Destruct(filter); }

using OwnedFilter = Owned<IPLFilter, destructAnyFilter>;
using OwnedFilterHandle = Owned<MHA_FILTER, mha_destroyFilter>;
using OwnedFilterStream = Owned<MHA_STREAM, mha_destroyStream>;
using OwnedGraphContext = Owned<MHA_CONTEXT, mha_destroy>;

}  // namespace fotoquel
