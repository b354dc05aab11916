// Ownership of oslmem blocks and of library handles, so that an early return cleans up by itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "fotoquel/foundation/memory.h"
#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

namespace fotoquel {

/// Ends an object made by allocate(). NULL is allowed.
template <class T>
void destroy(T* object) {
  if (object == nullptr) return;
  object->~T();
  oslmem_free(object);
}

/// destroy(), in the shape that a table of callbacks wants.
template <class T>
void destroyErased(void* object) {
  destroy(static_cast<T*>(object));
}

/// Sole owner of an object, which it ends with `Destroy`: `Owned<QXSTREAM, qxstream_destroy>`.
template <class T, auto Destroy = destroy<T>>
class Owned {
 public:
  constexpr Owned() = default;
  explicit Owned(T* object) : object_(object) {}
  Owned(Owned&& other) noexcept : object_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Owned() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  /// Hands the object over to the caller.
  T* release() { return std::exchange(object_, nullptr); }

  void reset(T* object = nullptr) {
    if (T* old = std::exchange(object_, object)) Destroy(old);
  }

  /// The out-parameter for a create function; ends the object held so far.
  T** receive() {
    reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

/// A new T, value-initialised or braced from `arguments`; empty when memory is exhausted.
template <class T, class... Arguments>
Owned<T> allocate(Arguments&&... arguments) {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  void* block = oslmem_alloc(sizeof(T));
  return Owned<T>(block != nullptr ? new (block) T{std::forward<Arguments>(arguments)...} : nullptr);
}

/// Sole owner of an array in one oslmem block. A failed allocation leaves the array as it was.
template <class T>
class OwnedArray {
 public:
  constexpr OwnedArray() = default;
  OwnedArray(OwnedArray&& other) noexcept { swap(other); }
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    OwnedArray(std::move(other)).swap(*this);
    return *this;
  }
  ~OwnedArray() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (T& element : *this) element.~T();
    }
    oslmem_free(data_);
  }

  /// Replaces the array by `count` elements; those of a plain type are uninitialised. Takes any sizeProduct().
  [[nodiscard]] ZOLERROR allocate(uint64_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (count > PTRDIFF_MAX / kElementBytes) return ZOLERR_NO_MEMORY;
    OwnedArray fresh;
    if (count != 0) {
      fresh.data_ = static_cast<T*>(oslmem_alloc(static_cast<size_t>(count) * kElementBytes));
      if (fresh.data_ == nullptr) return ZOLERR_NO_MEMORY;
      fresh.size_ = static_cast<size_t>(count);
    }
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (T& element : fresh) new (&element) T();
    }
    swap(fresh);
    return ZOLERR_OK;
  }

  [[nodiscard]] ZOLERROR allocateZeroed(uint64_t count) {
    ZOL_TRY(allocate(count));
    std::fill_n(data_, size_, T{});
    return ZOLERR_OK;
  }

  /// Like allocate(), but moves over the elements that fit.
  [[nodiscard]] ZOLERROR resize(uint64_t count) {
    OwnedArray resized;
    ZOL_TRY(resized.allocate(count));
    std::move(data_, data_ + std::min(size_, resized.size_), resized.data_);
    swap(resized);
    return ZOLERR_OK;
  }

  void reset() { *this = OwnedArray(); }

  /// Hands the block over to the caller, who frees it with oslmem_free.
  T* release() {
    static_assert(std::is_trivially_destructible_v<T>);
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](size_t index) const { return data_[index]; }
  std::span<T> span() const { return {data_, size_}; }

 private:
  // Arrays of handles are meant, so the size of a pointer is no slip here.
  static constexpr size_t kElementBytes = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

  void swap(OwnedArray& other) {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace fotoquel
