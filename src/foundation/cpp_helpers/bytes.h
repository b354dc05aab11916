// Integers in memory of any alignment.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace fotoquel {

static_assert(std::endian::native == std::endian::little, "Pixels are assembled in little-endian words");

template <std::integral T>
constexpr T swapBytes(T value) {
  if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
  if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
  if constexpr (sizeof(T) == 8) return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(value)));
  return value;
}

template <std::integral T>
T loadLittle(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

template <std::integral T>
T loadBig(const void* source) {
  return swapBytes(loadLittle<T>(source));
}

template <std::integral T>
void storeLittle(void* dest, T value) {
  std::memcpy(dest, &value, sizeof value);
}

template <std::integral T>
void storeBig(void* dest, T value) {
  storeLittle(dest, swapBytes(value));
}

}  // namespace fotoquel
