// Walking over the segments of a JPEG without parsing them.

#include "fotoquel/jpeg/properties.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/stream/stream_io.h"
#include "jpeg/header/header_parts.h"

using namespace fotoquel;

namespace {

using Head = std::array<uint8_t, kSegmentHeadSize>;

struct ScanHeaderPlace {
  // The offset right behind the marker.
  uint32_t lengthField;
  // The offset of the first byte behind the segment, where the coded image data begins.
  uint32_t end;
};

/// Finds the first scan header through `read(position, span)`.
template <class Read>
ZOLERROR findScanHeader(Read read, ScanHeaderPlace& place) {
  Head head{};
  ZOL_TRY(read(0, std::span(head).first(kMarkerSize)));
  if (!beginsWithSoi(head)) return ZOLERR_JPEG_NO_SOI;
  // The file reader seeks with a signed 32-bit offset, hence the limit. One step adds at most 2 +
  // 65535, so the unsigned position cannot wrap before it is tested.
  for (uint32_t position = kMarkerSize; position <= INT32_MAX;) {
    ZOL_TRY(read(position, std::span(head)));
    const auto length = loadBig<uint16_t>(&head[kMarkerSize]);
    if (head[0] != kMarkerPrefix || length < kLengthFieldSize) break;
    // For a marker at 600 with a length of 12, the length field is at 602 and the end at 614.
    place = {position + kMarkerSize, position + kMarkerSize + length};
    if (head[1] == kSos) return ZOLERR_OK;
    // A second 0xFF makes the first a fill byte, so the head is read again one byte further on.
    position = head[1] == kMarkerPrefix ? position + 1 : place.end;
  }
  return ZOLERR_CORRUPT_DATA;
}

/// The place of the next marker's second byte, or the data's size.
size_t findMarkerCode(ByteSpan data, size_t position) {
  while (position < data.size() && data[position] != kMarkerPrefix) ++position;
  while (position < data.size() && data[position] == kMarkerPrefix) ++position;
  // A segment length may already have carried `position` past the end, where neither loop runs.
  return std::min(position, data.size());
}

}  // namespace

ZOLERROR zoljpeg_checkIfJpeg(QXSTREAM* stream, int* isJpeg) {
  if (stream == nullptr || isJpeg == nullptr) return ZOLERR_BAD_ARGUMENT;
  *isJpeg = 0;
  ReadLock start(stream);
  // Two bytes for the start of image and one for the prefix of the marker that must follow it.
  ZOL_TRY(start.acquire(kMarkerSize + 1));
  *isJpeg = beginsWithSoi(start.bytes()) && start.bytes().back() == kMarkerPrefix;
  return ZOLERR_OK;
}

// Reports the end of the scan header, whereas the buffer variant below reports the place of its
// length field.
ZOLERROR zoljpeg_getImageDataOffset(const char* path, uint32_t* offset) {
  if (path == nullptr || offset == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedFile file;
  ZOL_TRY(oslfile_open(path, OSLFILE_READ | OSLFILE_BINARY, file.receive()));
  const auto read = [&](uint32_t position, std::span<uint8_t> bytes) -> ZOLERROR {
    ZOL_TRY(oslfile_seek(file.get(), static_cast<int32_t>(position), OSLFILE_SEEK_START));
    const auto size = static_cast<uint32_t>(bytes.size());
    return oslfile_read(file.get(), bytes.data(), size) == size ? ZOLERR_OK : ZOLERR_FILE_READ;
  };
  ScanHeaderPlace place{};
  ZOL_TRY(findScanHeader(read, place));
  *offset = place.end;
  return ZOLERR_OK;
}

ZOLERROR zoljpeg_getImageDataOffsetFromBuffer(const UTIL_BUFFER* buffer, uint32_t* offset) {
  if (buffer == nullptr || offset == nullptr) return ZOLERR_BAD_ARGUMENT;
  const auto read = [&](uint32_t position, std::span<uint8_t> bytes) -> ZOLERROR {
    // findScanHeader keeps `position` within INT32_MAX, so the sum does not wrap.
    if (position + bytes.size() > buffer->size) return ZOLERR_CORRUPT_DATA;
    std::copy_n(buffer->data + position, bytes.size(), bytes.begin());
    return ZOLERR_OK;
  };
  ScanHeaderPlace place{};
  ZOL_TRY(findScanHeader(read, place));
  *offset = place.lengthField;
  return ZOLERR_OK;
}

ZOLERROR zoljpeg_getJpegFileSize(const UTIL_BUFFER* buffer, uint32_t* size) {
  constexpr uint32_t kSmallest = 10;
  if (buffer == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  const ByteSpan data(buffer->data, buffer->size);
  if (data.size() < kSmallest) return ZOLERR_CORRUPT_DATA;
  if (!beginsWithSoi(data)) return ZOLERR_JPEG_NO_SOI;
  bool inScans = false;
  for (size_t position = findMarkerCode(data, kMarkerSize); position < data.size();) {
    const uint8_t marker = data[position++];
    if (marker == kEoi) {
      *size = static_cast<uint32_t>(position);
      return ZOLERR_OK;
    }
    inScans = inScans || marker == kSos;
    // Ahead of the first scan the length leads over the payload, so an end marker inside an
    // embedded thumbnail is not taken for the image's own. With the length field at 4 and a length
    // of 16, the search goes on at 20. Once a scan has begun, the data is searched byte by byte
    // instead; stuffed zeros and restart markers turn up there as codes that change nothing.
    if (!inScans && position + kLengthFieldSize <= data.size()) position += loadBig<uint16_t>(&data[position]);
    position = findMarkerCode(data, position);
  }
  // Without an end marker, the data either stopped within the scans or never reached one.
  return inScans ? ZOLERR_JPEG_SIZE_UNKNOWN : ZOLERR_JPEG_TRUNCATED;
}
