/** @file
 *  What every public header needs: fixed-width integers, C linkage and the export mark. */
#pragma once

#include <stddef.h>
#include <stdint.h>

/** Marks a name that the shared library exports. Everything else is hidden. */
#define FOTOQUEL_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define FOTOQUEL_BEGIN_DECLS extern "C" {
#define FOTOQUEL_END_DECLS }
#else
#define FOTOQUEL_BEGIN_DECLS
#define FOTOQUEL_END_DECLS
#endif
