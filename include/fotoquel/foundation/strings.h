/** @file
 *  Zero-terminated strings of bytes and of 16-bit units. Destinations must be large enough. */
#pragma once

#include "fotoquel/foundation/result.h"

FOTOQUEL_BEGIN_DECLS

/* All three give the number of bytes before the terminator. */
FOTOQUEL_API uint32_t zolstr_length(const char* text);
FOTOQUEL_API uint32_t zolstr_lengthAscii(const char* text);
FOTOQUEL_API uint32_t zolstr_byteLength(const char* text);

FOTOQUEL_API uint32_t zolstr_lengthWide(const uint16_t* text);

/* Convert `length` + 1 units, so that the terminator comes along. Narrowing drops the high byte. */
FOTOQUEL_API void zolstr_convertWideToAscii(const uint16_t* wide, char* ascii, uint32_t length);
FOTOQUEL_API void zolstr_convertAsciiToWide(const char* ascii, uint16_t* wide, uint32_t length);

/* Only the 26 ASCII letters change case. */
FOTOQUEL_API ZOLERROR zolstr_toUpper(char* text);
FOTOQUEL_API ZOLERROR zolstr_toLower(char* text);

/** Replaces every byte whose unsigned value is `from` by the low byte of `to`. */
FOTOQUEL_API ZOLERROR zolstr_replace(char* text, uint32_t from, uint32_t to);

/* Both compare unsigned bytes and answer -1, 0 or 1. */
FOTOQUEL_API int zolstr_compare(const char* a, const char* b);
FOTOQUEL_API int util_strcmp(const char* a, const char* b);

FOTOQUEL_API void zolstr_copy(char* dest, const char* source);
FOTOQUEL_API void zolstr_concat(char* dest, const char* source);

/** A copy, to be freed with oslmem_free. */
FOTOQUEL_API ZOLERROR zolstr_clone(char** copy, const char* source);

FOTOQUEL_END_DECLS
