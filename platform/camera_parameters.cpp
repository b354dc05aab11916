/*
 * Keeps a map from text to text in one malloc'ed block, which is searched from the front and
 * rebuilt by each successful set. After set("a", "1") on an empty map the block is the four bytes
 * a, 0, 1, 0, and length_ is 4. No end mark is stored, so a walk stops on reaching entries_ +
 * length_; an empty map is a null block of length 0.
 */
#include <camera/CameraParameters.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace android {
namespace {

// The entry that begins at `entry`: its key, its value and where the next one begins.
struct Entry {
  const char* key;
  const char* value;
  const char* next;
};

Entry entryAt(const char* entry) {
  const char* value = entry + std::strlen(entry) + 1;
  return {entry, value, value + std::strlen(value) + 1};
}

}  // namespace

CameraParameters::CameraParameters(const CameraParameters& other) {
  if (other.length_ == 0) return;
  entries_ = static_cast<char*>(std::malloc(other.length_));
  if (entries_ == nullptr) return;
  std::memcpy(entries_, other.entries_, other.length_);
  length_ = other.length_;
}

CameraParameters& CameraParameters::operator=(const CameraParameters& other) {
  // Copying before the swap lets a map be assigned to itself; the old block is freed with `copy`.
  CameraParameters copy(other);
  swap(copy);
  return *this;
}

CameraParameters::~CameraParameters() { std::free(entries_); }

void CameraParameters::swap(CameraParameters& other) {
  std::swap(entries_, other.entries_);
  std::swap(length_, other.length_);
}

const char* CameraParameters::get(const char* key) const {
  if (key == nullptr) return nullptr;
  for (const char* at = entries_; at != entries_ + length_;) {
    const Entry entry = entryAt(at);
    if (std::strcmp(entry.key, key) == 0) return entry.value;
    at = entry.next;
  }
  return nullptr;
}

void CameraParameters::set(const char* key, const char* value) {
  if (key == nullptr || value == nullptr) return;
  const size_t keyBytes = std::strlen(key) + 1, valueBytes = std::strlen(value) + 1;
  // Enough for the case where no entry is dropped. A replaced one leaves spare bytes at the end,
  // which length_ does not count.
  char* grown = static_cast<char*>(std::malloc(length_ + keyBytes + valueBytes));
  if (grown == nullptr) return;
  // The new entry goes last, and an old one of the same key is left out.
  size_t length = 0;
  for (const char* at = entries_; at != entries_ + length_;) {
    const Entry entry = entryAt(at);
    if (std::strcmp(entry.key, key) != 0) {
      std::memcpy(grown + length, at, static_cast<size_t>(entry.next - at));
      length += static_cast<size_t>(entry.next - at);
    }
    at = entry.next;
  }
  std::memcpy(grown + length, key, keyBytes);
  std::memcpy(grown + length + keyBytes, value, valueBytes);
  // Freed after the copying, since `key` or `value` may point into the old block, as a result of
  // get() does.
  std::free(entries_);
  entries_ = grown;
  length_ = length + keyBytes + valueBytes;
}

}  // namespace android
