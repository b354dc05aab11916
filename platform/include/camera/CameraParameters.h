/* The host's stand-in for the camera parameters: a small map from text to text that copies by value. */
#pragma once

#include <stddef.h>

namespace android {

class __attribute__((visibility("default"))) CameraParameters {
 public:
  CameraParameters() = default;
  CameraParameters(const CameraParameters& other);
  CameraParameters& operator=(const CameraParameters& other);
  ~CameraParameters();

  /** Sets `key` to `value`, replacing an earlier value. When memory is exhausted the map stays as it was. */
  void set(const char* key, const char* value);

  /** The value of `key`, valid until the map changes; NULL when it has none. */
  const char* get(const char* key) const;

 private:
  void swap(CameraParameters& other);

  /* Every entry is the key and the value, each with its terminating zero, one entry after another. */
  char* entries_ = nullptr;
  size_t length_ = 0;
};

}  // namespace android
