/*
 * Builds and frees a filter that brings no parameters and no slot but Destruct, and that declares
 * itself fit for any mode.
 */
#include "fotoquel/graph/geometry_filters.h"
#include "graph/filter_class.h"

using namespace fotoquel;

IPLFilter* IPLFBridge_Construct() {
  return constructFilter<IPLFilter>({.name = "Bridge",
                                     .typeId = IPLFBRIDGE_TYPEID,
                                     .modeMask = IPL_MODES_ANY,
                                     .slots = {.Destruct = IPLFBridge_Destruct}});
}

void IPLFBridge_Destruct(IPLFilter* filter) { destructFilter<IPLFilter>(filter); }
