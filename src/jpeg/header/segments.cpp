/*
 * Walks a JPEG stream from marker to marker and takes the payloads of its table segments apart.
 * findMarker leaves marker_ and payloadSize_ for SegmentReader::read, which then fetches the
 * payload for its handler. The functions below check a payload's layout and leave the checks of
 * the table entries to the zoljpeg setters.
 */
#include "jpeg/header/segments.h"

#include "fotoquel/jpeg/tables.h"
#include "foundation/cpp_helpers/bytes.h"

namespace fotoquel {
namespace {

/// All that lies below the restart markers is a kind of frame or coding, of which these are understood.
bool isSupported(uint8_t marker) { return marker >= kRst0 || marker == kDht || isFrameMarker(marker); }

}  // namespace

ZOLERROR SegmentReader::findMarker(QXSTREAM* stream, bool stopsAtEoi) {
  for (ReadLock head(stream);;) {
    const ZOLERROR locked = head.acquire(kSegmentHeadSize);
    // Too few bytes are no failure yet, as an end marker is shorter than a segment head and may
    // come last. The result is returned below, once a marker that needs a length is found.
    if (locked != ZOLERR_END_OF_STREAM) ZOL_TRY(locked);
    const bool atMarker = head.size() >= kMarkerSize && head.data()[0] == kMarkerPrefix;
    const uint8_t marker = atMarker ? head.data()[1] : kNoMarker;
    if (stopsAtEoi && marker == kEoi) {
      consume(head, kMarkerSize);
      marker_ = marker;
      payloadSize_ = 0;
      return ZOLERR_OK;
    }
    if (head.size() < kMarkerSize) return ZOLERR_END_OF_STREAM;
    if (!atMarker || marker == kMarkerPrefix || standsAlone(marker)) {
      // Fill bytes go singly: of FF FF DB the first FF is dropped, and the next round finds FF DB.
      consume(head, standsAlone(marker) ? kMarkerSize : 1);
      continue;
    }
    ZOL_TRY(locked);
    const auto length = loadBig<uint16_t>(head.data() + kMarkerSize);
    if (length < kLengthFieldSize) return ZOLERR_CORRUPT_DATA;
    if (!isSupported(marker)) return ZOLERR_BAD_SIZE;
    // The head is consumed and marker_ set together, after the checks, so a read repeated for want
    // of payload doesn't search again.
    consume(head, kSegmentHeadSize);
    marker_ = marker;
    payloadSize_ = length - kLengthFieldSize;
    return ZOLERR_OK;
  }
}

ZOLERROR readHuffmanTables(ByteSpan payload, ZOLJPEG_HUFFMANTABLES* tables) {
  while (!payload.empty()) {
    const ByteSpan table = payload.subspan(1);
    // The 16 counts must be there before symbolCountOf adds them up.
    if (table.size() < ZOLJPEG_MAX_CODE_LENGTH) return ZOLERR_JPEG_BAD_SEGMENT;
    const uint32_t symbols = symbolCountOf(table.data());
    const uint32_t size = byteSizeOf(table.data());
    if (symbols == 0 || symbols > ZOLJPEG_MAX_SYMBOLS || size > table.size()) return ZOLERR_JPEG_BAD_SEGMENT;
    const uint8_t id = lowNibble(payload[0]);
    if (id >= ZOLJPEG_MAX_TABLES) return ZOLERR_CORRUPT_DATA;
    if (tables != nullptr) ZOL_TRY(zoljpeg_setHuffmanTable(tables, table.data(), id, highNibble(payload[0]) != 0));
    payload = table.subspan(size);
  }
  return ZOLERR_OK;
}

ZOLERROR readQuantizationTables(ByteSpan payload, ZOLJPEG_HEADER* header) {
  if (payload.size() <= ZOLJPEG_BLOCK_SIZE) return ZOLERR_JPEG_BAD_SEGMENT;
  for (; header != nullptr && !payload.empty(); payload = payload.subspan(1 + ZOLJPEG_BLOCK_SIZE)) {
    const uint8_t id = lowNibble(payload[0]);
    const bool hasWideEntries = highNibble(payload[0]) != 0;
    if (payload.size() <= ZOLJPEG_BLOCK_SIZE) return ZOLERR_JPEG_BAD_SEGMENT;
    if (hasWideEntries) return ZOLERR_BAD_SIZE;
    if (id >= ZOLJPEG_MAX_TABLES) return ZOLERR_CORRUPT_DATA;
    std::array<uint8_t, ZOLJPEG_BLOCK_SIZE> table;
    // Entries arrive in zigzag sequence, while the setter takes them row by row.
    for (size_t i = 0; i < table.size(); ++i) table[i] = payload[1 + zigzagOrder[i]];
    ZOL_TRY(zoljpeg_setQuantizationTable(header, table.data(), id));
  }
  return ZOLERR_OK;
}

ZOLERROR readRestartInterval(ByteSpan payload, uint16_t& interval) {
  if (payload.size() != sizeof interval) return ZOLERR_JPEG_BAD_SEGMENT;
  interval = loadBig<uint16_t>(payload.data());
  return ZOLERR_OK;
}

}  // namespace fotoquel
