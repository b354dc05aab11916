// What the examples do in the place of the camera service: frames from and to files, and an HDR capture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A YVU 4:2:0 semi-planar frame, its chroma behind its luma, as the camera delivers it.
struct CameraFrame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  CameraFrame() = default;
  CameraFrame(int frameWidth, int frameHeight)
      : width(frameWidth), height(frameHeight), bytes(static_cast<size_t>(frameWidth) * frameHeight * 3 / 2) {}
  int32_t vuOffset() const { return width * height; }
};

/// Says on standard error, in one line, why `program` fails, and gives its exit status.
int fail(const char* program, const std::string& message);

/// Reads a picture of any format that the library reads, its sides made even. On failure `error` says why.
bool loadFrame(const std::string& path, CameraFrame& frame, std::string& error);

/// Writes the frame as JPEG; a failure removes what was written and says why.
bool saveFrame(const CameraFrame& frame, const std::string& path, std::string& error);

/// Runs a capture over three exposures of one size, as the camera service calls it: each exposure, the postview,
/// the full picture. False when the library wrote no picture.
bool captureHdr(CameraFrame (&exposures)[3], CameraFrame& fused);
