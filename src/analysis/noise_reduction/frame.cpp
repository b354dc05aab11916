// Camera frames as the planes that noise reduction works on.
#include "analysis/noise_reduction/noise_plane.h"
#include "foundation/cpp_helpers/owned.h"

using namespace fotoquel;

namespace {

// The chroma merge gets no stride and takes each plane as one run of bytes, so padding between
// rows is refused.
bool isTight(const QXNOISEREDUCTION_PLANE& plane, uint32_t width, uint32_t height) {
  return plane.width == width && plane.stride == width && plane.height == height;
}

}  // namespace

ZOLERROR qxnoisereduction_createNRImageFromYVU420SPBuffer(uint8_t* buffer, uint32_t width, uint32_t height,
                                                          QXNOISEREDUCTION_IMAGE** image) {
  const uint64_t area = sizeProduct(width, height);
  // Even sides make `area / 4` exact: 640 x 480 has 76800 chroma pairs.
  if (buffer == nullptr || image == nullptr || area == 0 || area > INT32_MAX || width % 2 != 0 || height % 2 != 0) {
    return ZOLERR_BAD_ARGUMENT;
  }
  *image = nullptr;
  const auto pairs = static_cast<uint32_t>(area / 4);
  OwnedArray<uint8_t> chroma;
  ZOL_TRY(chroma.allocate(2 * pairs));
  Owned<QXNOISEREDUCTION_IMAGE> frame =
      allocate<QXNOISEREDUCTION_IMAGE>(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (!frame) return ZOLERR_NO_MEMORY;

  // Luma is not copied: the frame points into `buffer`, which must outlive it.
  frame->y = {buffer, width, width, height};
  // Both chroma planes share one allocation, U first and V `pairs` bytes later. The frame takes it
  // over only now, once both allocations have succeeded.
  frame->u = frame->v = {chroma.release(), width / 2, width / 2, height / 2};
  frame->v.data += pairs;
  splitInterleavedVUChroma(buffer + area, frame->u.data, frame->v.data, pairs);
  *image = frame.release();
  return ZOLERR_OK;
}

// Writes only the chroma, after width * height bytes; the luma in `buffer` stays as it is.
ZOLERROR qxnoisereduction_setYVU420SPBufferFromNRImage(const QXNOISEREDUCTION_IMAGE* image, uint8_t* buffer) {
  if (image == nullptr || buffer == nullptr) return ZOLERR_BAD_ARGUMENT;
  const uint32_t width = image->y.width;
  const uint32_t height = image->y.height;
  if (!isTight(image->y, width, height) || !isTight(image->u, width / 2, height / 2) ||
      !isTight(image->v, width / 2, height / 2)) {
    return ZOLERR_BAD_ARGUMENT;
  }
  return mergeInterleavedVUChroma(image->u.data, image->v.data, buffer + size_t{width} * height,
                                  (width / 2) * (height / 2));
}

void qxnoisereduction_destroyNRImage(QXNOISEREDUCTION_IMAGE* image) {
  if (image == nullptr) return;
  // Frees V too, which lies in the same block. Luma belongs to the caller.
  oslmem_free(image->u.data);
  destroy(image);
}

// Averages 24 evenly spaced pixels from rows 24 apart, rounded down: 640 x 480 gives 20 rows with
// a column step of 26, so 480 samples.
ZOLERROR qxnoisereduction_getBrightnessIndex(const QXNOISEREDUCTION_IMAGE* image, uint32_t* brightness) {
  constexpr uint32_t kColumns = 24;
  constexpr uint32_t kRowStep = 24;
  // Smaller frames would give no sampled rows or a column step of 0.
  if (image == nullptr || brightness == nullptr || image->y.width < kColumns || image->y.height < kRowStep) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const QXNOISEREDUCTION_PLANE& luma = image->y;
  const uint32_t rows = luma.height / kRowStep;
  uint64_t sum = 0;
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* row = luma.data + y * kRowStep * luma.stride;
    for (size_t x = 0; x < kColumns; ++x) sum += row[x * (luma.width / kColumns)];
  }
  *brightness = static_cast<uint32_t>(sum / (rows * kColumns));
  return ZOLERR_OK;
}
