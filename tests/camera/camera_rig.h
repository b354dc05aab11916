// Camera frames made in code, properties set for a scope, and the front end's log.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fotoquel/camera/front_end.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

/// Sets a system property, which the host reads from the environment, until the end of the scope. NULL removes it.
class ScopedProperty {
 public:
  ScopedProperty(const char* key, const char* value) : key_(key) {
    if (const char* old = std::getenv(key)) old_ = old;
    value != nullptr ? setenv(key, value, 1) : unsetenv(key);
  }
  ScopedProperty(const ScopedProperty&) = delete;
  ~ScopedProperty() { old_ ? setenv(key_.c_str(), old_->c_str(), 1) : unsetenv(key_.c_str()); }

 private:
  std::string key_;
  std::optional<std::string> old_;
};

/// Everything that the front end logs, at every priority, from construction until text().
class CapturedLog {
 public:
  CapturedLog() { testing::internal::CaptureStderr(); }
  CapturedLog(const CapturedLog&) = delete;
  ~CapturedLog() {
    if (!done_) text();
  }

  std::string text() {
    done_ = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  ScopedProperty level_{"FOTOQUEL_LOG", "debug"};
  bool done_ = false;
};

/// A YVU 4:2:0 semi-planar frame, its chroma `gap` bytes behind its luma.
struct Frame {
  int width = 0;
  int height = 0;
  int gap = 0;
  Bytes bytes = Bytes(static_cast<size_t>(width) * height * 3 / 2 + gap);

  int32_t vuOffset() const { return width * height + gap; }
  uint8_t* data() { return bytes.data(); }
  uint8_t& luma(int x, int y) { return bytes[static_cast<size_t>(y) * width + x]; }
  /// The V of a 2 x 2 block; its U follows.
  uint8_t& chroma(int x, int y) { return bytes[vuOffset() + static_cast<size_t>(y / 2) * width + x / 2 * 2]; }
  std::span<uint8_t> lumaPlane() { return {bytes.data(), static_cast<size_t>(width) * height}; }
  std::span<uint8_t> chromaPlane() { return {bytes.data() + vuOffset(), static_cast<size_t>(width) * height / 2}; }
};

/// The frame of an A, R, G, B picture (BT.601, full range); a block's chroma is that of its mean colour.
Frame frameOf(const Picture& argb, int gap = 0);

/// The A, R, G, B picture of a frame, each pixel with its block's chroma.
Picture pictureOf(Frame& frame);

}  // namespace fotoquel::test
