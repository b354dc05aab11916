/*
 * Measures, converts, changes, compares and copies zero-terminated strings unit by unit, without
 * regard to locale or multi-byte characters. The case changes and the replacement share one
 * in-place loop, and concatenating and cloning both rest on the plain copy. Destinations need room
 * for the terminator too; only cloning allocates, and its caller owns the result.
 */
#include "fotoquel/foundation/strings.h"

#include <cstring>

#include "fotoquel/foundation/memory.h"

namespace {

template <class Map>
ZOLERROR mapBytes(char* text, Map map) {
  // The end is found before the first change, so a replacement with 0 does not cut the loop short.
  for (char* end = text + std::strlen(text); text != end; ++text) {
    *text = static_cast<char>(map(uint32_t{static_cast<uint8_t>(*text)}));
  }
  return ZOLERR_OK;
}

}  // namespace

uint32_t zolstr_length(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

uint32_t zolstr_lengthAscii(const char* text) { return zolstr_length(text); }

uint32_t zolstr_byteLength(const char* text) { return zolstr_length(text); }

uint32_t zolstr_lengthWide(const uint16_t* text) {
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void zolstr_convertWideToAscii(const uint16_t* wide, char* ascii, uint32_t length) {
  // One unit more than length takes the terminator along. Only the low byte survives, so 0x0141
  // becomes 0x41.
  for (uint32_t i = 0; i != length + 1; ++i) ascii[i] = static_cast<char>(wide[i]);
}

void zolstr_convertAsciiToWide(const char* ascii, uint16_t* wide, uint32_t length) {
  // Through uint8_t, 0xE9 becomes 0x00E9; a signed char would widen to 0xFFE9.
  for (uint32_t i = 0; i != length + 1; ++i) wide[i] = static_cast<uint8_t>(ascii[i]);
}

ZOLERROR zolstr_toUpper(char* text) {
  return mapBytes(text, [](uint32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
}

ZOLERROR zolstr_toLower(char* text) {
  return mapBytes(text, [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
}

ZOLERROR zolstr_replace(char* text, uint32_t from, uint32_t to) {
  return mapBytes(text, [=](uint32_t c) { return c == from ? to : c; });
}

int zolstr_compare(const char* a, const char* b) {
  const int order = std::strcmp(a, b);
  return (order > 0) - (order < 0);
}

int util_strcmp(const char* a, const char* b) { return zolstr_compare(a, b); }

void zolstr_copy(char* dest, const char* source) { std::memcpy(dest, source, std::strlen(source) + 1); }

void zolstr_concat(char* dest, const char* source) { zolstr_copy(dest + std::strlen(dest), source); }

ZOLERROR zolstr_clone(char** copy, const char* source) {
  *copy = static_cast<char*>(oslmem_alloc(std::strlen(source) + 1));
  if (*copy == nullptr) return ZOLERR_NO_MEMORY;
  zolstr_copy(*copy, source);
  return ZOLERR_OK;
}
