/*
 * Answers questions about a parsed header: its color mode and depth, where the views of a stereo
 * image lie, and what its tables hold. zoljpeg_getJpegProperties fills the plain fields, has
 * describeViews set the view rectangles, and then collects copies of the tables in two
 * TableCopies. These keep ownership until every copy has succeeded and only then pass it to the
 * caller, so a failure hands out no arrays.
 */
#include "fotoquel/jpeg/properties.h"

#include <bit>

#include "foundation/cpp_helpers/handles.h"
#include "jpeg/header/header_parts.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kReportedTables = 3;

/// The fields of a JPS descriptor, from its lowest byte up.
struct StereoDescriptor {
  enum Medium : uint8_t { kMonoscopic, kStereoscopic };
  // For a monoscopic image, the layout byte holds one of these instead of a Layout.
  enum Eye : uint8_t { kBothEyes, kLeftEye, kRightEye };
  enum Layout : uint8_t { kInterleaved = 1, kSideBySide, kOverUnder, kAnaglyph };
  enum Flag : uint8_t { kHalfHeight = 1, kHalfWidth = 2, kLeftFirst = 4 };

  // The order and size of these fields matter, as std::bit_cast lays them over the 32-bit
  // descriptor. On a little-endian machine 0x00040201 reads as stereoscopic, side by side, left
  // first, without separation.
  uint8_t medium;
  uint8_t layout;
  uint8_t flags;
  uint8_t separation;
};

using enum StereoDescriptor::Medium;
using enum StereoDescriptor::Eye;
using enum StereoDescriptor::Layout;
using enum StereoDescriptor::Flag;

// Expects both rectangles to cover the whole image. Each case arranges them with the right view
// first, and the swap at the end serves images that begin with the left.
ZOLERROR splitViews(const StereoDescriptor& stereo, QXIMAGEPROPERTY_JPEG& properties) {
  UTIL_RECT& left = properties.leftView;
  UTIL_RECT& right = properties.rightView;
  const bool leftFirst = (stereo.flags & kLeftFirst) != 0;
  switch (stereo.layout) {
    case kInterleaved:
      properties.interleaved = 1;
      left.y = 1;
      left.height = --right.height;
      break;
    case kSideBySide:
      // The separation comes off before halving: a width of 640 with a separation of 8 leaves 316
      // for each view.
      left.width = right.width = (right.width - stereo.separation) >> 1;
      left.x = right.width + stereo.separation + 1;
      break;
    case kOverUnder:
      left.height = right.height = (right.height - stereo.separation) >> 1;
      left.y = right.height + stereo.separation + 1;
      break;
    case kAnaglyph:
      properties.anaglyph = 1;
      // Both views cover the whole image here, so the swap below would not show the order; this
      // field keeps it.
      properties.anaglyphLeftFirst = leftFirst;
      break;
    default: return ZOLERR_UNSUPPORTED_FORMAT;
  }
  if (leftFirst) std::swap(left, right);
  properties.twoViews = 1;
  return ZOLERR_OK;
}

ZOLERROR describeViews(const ZOLJPEG_HEADER& header, QXIMAGEPROPERTY_JPEG& properties) {
  // Without a descriptor the image is still split side by side, with no flags and no separation.
  // `stereo` stays 0 then and tells the caller that the file did not state this.
  const auto stereo = header.hasJps != 0 ? std::bit_cast<StereoDescriptor>(header.jpsDescriptor)
                                         : StereoDescriptor{kStereoscopic, kSideBySide};
  properties.stereo = header.hasJps;
  properties.halfHeight = (stereo.flags & kHalfHeight) != 0;
  properties.halfWidth = (stereo.flags & kHalfWidth) != 0;
  properties.leftView = properties.rightView = {0, 0, header.width, header.height};
  if (stereo.medium == kStereoscopic) return splitViews(stereo, properties);
  // From here on the image is monoscopic, and its layout byte is read as an Eye.
  if (stereo.medium != kMonoscopic || stereo.layout > kRightEye) return ZOLERR_UNSUPPORTED_FORMAT;
  // The view of the missing eye becomes empty; for both eyes the two rectangles stay equal.
  if (stereo.layout == kLeftEye) properties.rightView = {};
  if (stereo.layout == kRightEye) properties.leftView = {};
  return ZOLERR_OK;
}

/// Copies of tables, and the array in which the caller gets them.
template <size_t kCount>
class TableCopies {
 public:
  // May be called at most kCount times. The first call allocates the array that release() fills,
  // so release() needs at least one add() before it. An absent table comes as null with size 0 and
  // still takes a slot, which keeps later tables at their index.
  ZOLERROR add(const uint8_t* table, uint32_t size) {
    if (array_.empty()) ZOL_TRY(array_.allocate(kCount));
    OwnedBuffer& copy = copies_[count_++];
    ZOL_TRY(util_createBuffer(size, copy.receive()));
    std::copy_n(table, copy->size, copy->data);
    return ZOLERR_OK;
  }

  // Hands both the buffers and the array over to the caller.
  void release(uint32_t& count, UTIL_BUFFER**& array) {
    std::ranges::transform(copies_, array_.begin(), &OwnedBuffer::release);
    count = count_;
    array = array_.release();
  }

 private:
  std::array<OwnedBuffer, kCount> copies_;
  OwnedArray<UTIL_BUFFER*> array_;
  uint32_t count_ = 0;
};

}  // namespace

ZOLERROR zoljpeg_getStandardProperties(const ZOLJPEG_HEADER* header, QXIMAGEPROPERTY_STANDARD* properties) {
  if (header == nullptr || properties == nullptr) return ZOLERR_BAD_ARGUMENT;
  *properties = {ORBA_IMAGEFORMAT_JPEG, UTIL_COLORMODE_YUV888, kColorComponents * kSamplePrecision};
  const ZOLJPEG_COLORTYPE type = zoljpeg_getJPGColorType(header);
  if (type == ZOLJPEG_COLORTYPE_RGB) {
    properties->colorMode = UTIL_COLORMODE_RGB888;
  } else if (type != ZOLJPEG_COLORTYPE_YCBCR) {
    // Types other than RGB and YCbCr have no matching color mode, and their depth is given for the
    // largest number of components.
    properties->colorMode = UTIL_COLORMODE_NONE;
    properties->bitsPerPixel = ZOLJPEG_MAX_COMPONENTS * kSamplePrecision;
  }
  return ZOLERR_OK;
}

ZOLERROR zoljpeg_getJpegProperties(const ZOLJPEG_HEADER* header, QXIMAGEPROPERTY_JPEG* properties) {
  if (header == nullptr || properties == nullptr) return ZOLERR_BAD_ARGUMENT;
  *properties = {
      .colorSpacing = header->colorSpacing, .progressive = header->progressive, .hasMpf = header->mpf.present};
  ZOL_TRY(describeViews(*header, *properties));

  TableCopies<2 * kReportedTables> huffman;
  TableCopies<kReportedTables> quantization;
  // The DC tables come first, then the AC tables, so AC table 1 is at index 3 + 1 = 4.
  for (const bool isAc : {false, true}) {
    for (uint32_t id = 0; id < kReportedTables; ++id) {
      const uint8_t* table = zoljpeg_getHeaderHuffmanTable(header, id, isAc);
      ZOL_TRY(huffman.add(table, table != nullptr ? byteSizeOf(table) : 0));
    }
  }
  for (const uint8_t* table : std::span(header->quantization).first(kReportedTables)) {
    ZOL_TRY(quantization.add(table, table != nullptr ? ZOLJPEG_BLOCK_SIZE : 0));
  }
  huffman.release(properties->huffmanTableCount, properties->huffmanTables);
  quantization.release(properties->quantizationTableCount, properties->quantizationTables);
  return ZOLERR_OK;
}
