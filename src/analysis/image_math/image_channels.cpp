/*
 * Presents a bitmap as separate channels, each with its own size, colour mode, scanline and data.
 * The handle given out is the bitmap itself, so creation, destruction and queries go straight to
 * the bitmap functions. It comes either from a size and mode alone or from planes that the caller
 * describes, which are checked against the layout of the mode before they're used. Output
 * arguments are written only on success.
 */
#include "fotoquel/analysis/image_channels.h"

#include <algorithm>
#include <array>

#include "foundation/cpp_helpers/checked.h"
#include "foundation/cpp_helpers/try.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kScanlineAlignment = 4;
constexpr std::array<UTIL_COLORMODE, 6> kWrappableModes{UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_AYUV4444,
                                                        UTIL_COLORMODE_BGRA8888, UTIL_COLORMODE_RGBA8888,
                                                        UTIL_COLORMODE_YUV422P,  UTIL_COLORMODE_YUV420P};

// Derives the plane's size from that of the whole picture and compares the record with it. An
// 8-bit plane 5 wide needs a scanline of at least 5 that is also a multiple of 4, hence 8 or more.
bool describes(const QXIMAGECHANNELS_CHANNEL& record, const UTIL_PLANE_DESC& plane, int32_t width, int32_t height) {
  UTIL_SIZE size;
  plane.dims(&size, width, height);
  return record.width == size.width && record.height == size.height && record.colorMode == plane.colorMode &&
         record.data != nullptr && record.scanline % kScanlineAlignment == 0 &&
         record.scanline >= sizeProduct(size.width, plane.bits / 8);
}

}  // namespace

ZOLERROR qximagechannels_create(int32_t width, int32_t height, UTIL_COLORMODE mode, QXIMAGECHANNELS** channels) {
  if (channels == nullptr) return ZOLERR_BAD_ARGUMENT;
  QXBITMAP* bitmap = nullptr;
  ZOL_TRY(qxbitmap_create(width, height, mode, &bitmap));
  *channels = bitmap;
  return ZOLERR_OK;
}

ZOLERROR qximagechannels_createFromImages(int32_t width, int32_t height, UTIL_COLORMODE mode,
                                          const QXIMAGECHANNELS_CHANNEL* records, QXIMAGECHANNELS** channels) {
  // The mode is checked before any record is read, because it determines how many records there
  // must be.
  if (records == nullptr || channels == nullptr || std::ranges::count(kWrappableModes, mode) == 0) {
    return ZOLERR_BAD_ARGUMENT;
  }
  std::array<UTIL_PLANE_DESC, UTIL_MAX_PLANES> planes;
  std::array<uint8_t*, UTIL_MAX_PLANES> data{};
  std::array<uint32_t, UTIL_MAX_PLANES> scanlines{};
  const uint32_t count = util_getPlanes(mode, planes.data());
  for (uint32_t index = 0; index < count; ++index) {
    // The caller must supply one record per plane of the mode, in the order of its planes. One
    // mismatch refuses them all, before a bitmap exists.
    if (!describes(records[index], planes[index], width, height)) return ZOLERR_BAD_ARGUMENT;
    data[index] = records[index].data;
    scanlines[index] = records[index].scanline;
  }
  QXBITMAP* bitmap = nullptr;
  ZOL_TRY(qxbitmap_createFromDataPlanar(data.data(), scanlines.data(), width, height, mode, &bitmap));
  *channels = bitmap;
  return ZOLERR_OK;
}

void qximagechannels_destroy(QXIMAGECHANNELS* channels) { qxbitmap_destroy(channels); }

ZOLERROR qximagechannels_getDims(const QXIMAGECHANNELS* channels, UTIL_SIZE* dims) {
  if (channels == nullptr || dims == nullptr) return ZOLERR_BAD_ARGUMENT;
  *dims = {channels->width, channels->height};
  return ZOLERR_OK;
}

ZOLERROR qximagechannels_getColorMode(const QXIMAGECHANNELS* channels, UTIL_COLORMODE* mode) {
  if (channels == nullptr || mode == nullptr) return ZOLERR_BAD_ARGUMENT;
  *mode = channels->colorMode;
  return ZOLERR_OK;
}

uint32_t qximagechannels_getNumChannels(const QXIMAGECHANNELS* channels) { return qxbitmap_getPlaneCount(channels); }

ZOLERROR qximagechannels_getChannel(const QXIMAGECHANNELS* channels, uint32_t index, QXIMAGECHANNELS_CHANNEL* record) {
  if (channels == nullptr || index >= UTIL_MAX_PLANES || record == nullptr) return ZOLERR_BAD_ARGUMENT;
  QXBITMAP_PLANE plane;
  // The record receives the plane's data pointer, not a copy of its pixels, so it's of use only
  // while those pixels exist.
  qxbitmap_getPlane(&plane, channels, index);
  *record = {plane.colorMode, plane.width, plane.height, plane.scanline, plane.data};
  return ZOLERR_OK;
}
