// A growable array.
#pragma once

#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

/// A sequence that grows through oslmem and reports exhausted memory as a result code. Growing moves the elements.
template <class T>
class List {
 public:
  constexpr List() = default;
  List(List&& other) noexcept : slots_(std::move(other.slots_)), size_(std::exchange(other.size_, 0)) {}
  List& operator=(List&& other) noexcept {
    slots_ = std::move(other.slots_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  /// Makes room for `count` elements in all, so that adding that many cannot fail.
  [[nodiscard]] ZOLERROR reserve(uint64_t count) {
    if (count <= slots_.size()) return ZOLERR_OK;
    return slots_.resize(std::max({count, uint64_t{slots_.size()} * 2, kFirstCapacity}));
  }

  [[nodiscard]] ZOLERROR append(T element) { return insert(size_, std::move(element)); }

  [[nodiscard]] ZOLERROR insert(size_t index, T element) {
    ZOL_TRY(reserve(uint64_t{size_} + 1));
    std::move_backward(begin() + index, end(), end() + 1);
    slots_[index] = std::move(element);
    ++size_;
    return ZOLERR_OK;
  }

  void erase(size_t index) {
    std::move(begin() + index + 1, end(), begin() + index);
    truncate(size_ - 1);
  }

  /// Ends the elements from `count` on, the last one first.
  void truncate(size_t count) {
    while (size_ > count) slots_[--size_] = T{};
  }

  T* data() const { return slots_.data(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& operator[](size_t index) const { return slots_[index]; }
  T& back() const { return slots_[size_ - 1]; }
  std::span<T> span() const { return {data(), size_}; }

 private:
  static constexpr uint64_t kFirstCapacity = 8;

  OwnedArray<T> slots_;
  size_t size_ = 0;
};

}  // namespace fotoquel
