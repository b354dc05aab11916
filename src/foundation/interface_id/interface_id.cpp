/*
 * Compares interface ids by their text; null equals nothing, not even null.
 */
#include "fotoquel/foundation/interface_id.h"

#include "fotoquel/foundation/strings.h"

int qxinterfaceid_equals(QXINTERFACEID a, QXINTERFACEID b) {
  return a != nullptr && b != nullptr && zolstr_compare(a, b) == 0;
}
