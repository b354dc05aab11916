/** @file
 *  Interface identifiers. */
#pragma once

#include "fotoquel/foundation/api.h"

FOTOQUEL_BEGIN_DECLS

/** Names an interface. Identifiers are equal when their strings are, wherever those lie. */
typedef const char* QXINTERFACEID;

FOTOQUEL_API int qxinterfaceid_equals(QXINTERFACEID a, QXINTERFACEID b);

FOTOQUEL_END_DECLS
