// A fuzzer's bytes, read as the choices of one run and the data that they act on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace fotoquel::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : bytes_(data, size) {}

  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }

  /// The next bytes as a number, little-endian; zero bytes once the input has run out.
  template <class T>
  T take() {
    uint8_t raw[sizeof(T)] = {};
    const size_t count = std::min(sizeof(T), bytes_.size());
    std::memcpy(raw, bytes_.data(), count);
    bytes_ = bytes_.subspan(count);
    T value{};
    for (size_t i = sizeof(T); i-- > 0;) value = static_cast<T>(value << 8 | raw[i]);
    return value;
  }

  /// A number from 0 to `count` - 1, read from as few bytes as that needs.
  uint32_t below(uint32_t count) {
    if (count <= 1) return 0;
    if (count <= 0x100) return take<uint8_t>() % count;
    if (count <= 0x10000) return take<uint16_t>() % count;
    return take<uint32_t>() % count;
  }

  /// Up to `count` bytes.
  std::span<const uint8_t> takeBytes(size_t count) {
    const auto taken = bytes_.first(std::min(count, bytes_.size()));
    bytes_ = bytes_.subspan(taken.size());
    return taken;
  }

  /// Whatever is left.
  std::span<const uint8_t> rest() { return takeBytes(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace fotoquel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
