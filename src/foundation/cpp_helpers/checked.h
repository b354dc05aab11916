// Arithmetic on sizes that come from a file or a caller, and the roundings that go with them.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace fotoquel {

/// The product of sizes. It sticks at UINT64_MAX when it overflows or a factor is negative, so that one comparison
/// with a limit checks it.
template <std::integral... Factors>
constexpr uint64_t sizeProduct(Factors... factors) {
  uint64_t product = 1;
  const bool fits = (... && (std::cmp_greater_equal(factors, 0) &&
                             !__builtin_mul_overflow(product, static_cast<uint64_t>(factors), &product)));
  return fits ? product : UINT64_MAX;
}

/// The value of type T nearest to `value`.
template <std::integral T, std::integral From>
constexpr T saturate(From value) {
  if (std::cmp_less(value, std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (std::cmp_greater(value, std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

/// As saturate<uint8_t>, in the form that compilers vectorise.
constexpr uint8_t clampToByte(int value) { return static_cast<uint8_t>(std::min(std::max(value, 0), 255)); }

/// `value` / `divisor` rounded up, for a value that is not negative. It cannot overflow.
template <std::integral T>
constexpr T divideUp(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor != 0 ? 1 : 0);
}

template <std::integral T>
constexpr T roundUp(T value, std::type_identity_t<T> multiple) {
  return divideUp(value, multiple) * multiple;
}

template <std::integral T>
constexpr T roundDown(T value, std::type_identity_t<T> multiple) {
  return value / multiple * multiple;
}

}  // namespace fotoquel
