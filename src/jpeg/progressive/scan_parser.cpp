// Reading the scans of a progressive file into memory.

#include "jpeg/progressive/decoder.h"

namespace fotoquel {
namespace {

// Collects the scans of a file one step at a time. A step first finishes the coded data of the
// scan added last, then parses segments up to the next scan header and adds a scan with the
// Huffman decoders in force at that point. What must outlast a call that runs out of input is kept
// in the ScanParser, so the same call can simply be repeated. The scans point to decoders owned by
// the list in JPROG_DECODER, which stays when the parser goes.
constexpr uint32_t kReadSize = 16384;

/// Bit offsets in a scan must fit 32 bits.
constexpr uint32_t kLargestScan = UINT32_MAX / kByteBits / 2;

/// How many of the bytes are coded data for sure: those before a marker other than a restart, or a last 0xFF.
size_t codedBytesOf(ByteSpan bytes) {
  // Moving on by one byte after a harmless prefix lets the second of two 0xFF bytes count as a
  // prefix itself. The bytes 12 FF 00 34 FF D9 give 4: the stuffed FF 00 is passed over and the
  // end marker stops the search.
  for (size_t position = 0; position < bytes.size(); ++position) {
    const void* prefix = std::memchr(&bytes[position], kMarkerPrefix, bytes.size() - position);
    if (prefix == nullptr) break;
    position = static_cast<size_t>(static_cast<const uint8_t*>(prefix) - bytes.data());
    if (position + 1 == bytes.size()) return position;
    const uint8_t next = bytes[position + 1];
    if (next != 0 && next != kMarkerPrefix && !isRestartMarker(next)) return position;
  }
  return bytes.size();
}

ZOLERROR append(JPROG_SCAN& scan, ByteSpan bytes) {
  const size_t size = scan.size + bytes.size();
  // Tested before anything changes. The limit of 268,435,455 also means that the cast below loses
  // nothing.
  if (size > kLargestScan) return ZOLERR_BAD_SIZE;
  // At least doubling keeps the number of reallocations small for a scan that arrives in many
  // pieces.
  if (size > scan.data.size()) ZOL_TRY(scan.data.resize(std::max(size, 2 * scan.data.size())));
  std::ranges::copy(bytes, scan.data.data() + scan.size);
  scan.size = static_cast<uint32_t>(size);
  return ZOLERR_OK;
}

ZOLERROR readScanData(JPROG_SCAN& scan, QXSTREAM* stream) {
  for (ReadLock lock(stream);;) {
    const ZOLERROR locked = lock.acquire(kReadSize);
    // The end of the stream is no error here, as the bytes before it still have to be taken.
    if (locked != ZOLERR_END_OF_STREAM) ZOL_TRY(locked);
    const auto count = static_cast<uint32_t>(codedBytesOf(lock.bytes()));
    // A marker has both its bytes in the lock, but a lone 0xFF at the end does not: of 100 bytes,
    // a stop at 98 is a marker and a stop at 99 needs another read.
    const bool atMarker = count + kMarkerSize <= lock.size();
    ZOL_TRY(append(scan, lock.bytes().first(count)));
    // The marker itself stays in the stream for the segment parser.
    lock.consume(count);
    if (atMarker || locked == ZOLERR_END_OF_STREAM) {
      return scan.size < scan.data.size() ? scan.data.resize(scan.size) : ZOLERR_OK;
    }
  }
}

void adoptNewTables(ScanParser& parser) {
  for (const bool isAc : {false, true}) {
    for (uint32_t id = 0; id < ZOLJPEG_MAX_TABLES; ++id) {
      uint8_t*& fresh = (isAc ? parser.segments.tables.ac : parser.segments.tables.dc)[id];
      if (fresh == nullptr) continue;
      // Ownership moves from the segments to the parser and the table replaced is freed. The
      // emptied slot keeps the table from being adopted again at the next scan.
      oslmem_free(std::exchange((isAc ? parser.tables.ac : parser.tables.dc)[id], std::exchange(fresh, nullptr)));
      // Makes the next scan that uses the table build a new decoder. Earlier scans keep pointing
      // to the old one, which the list still owns.
      parser.decoders[isAc][id] = nullptr;
    }
  }
}

/// Builds the decoder of the table in force, unless an earlier scan has or there is no such table.
ZOLERROR provideDecoder(JPROG_DECODER& decoder, const ZOLJPEG_HEADER& header, bool isAc, uint32_t id) {
  ScanParser& parser = *decoder.parser;
  const uint8_t* table = (isAc ? parser.tables.ac : parser.tables.dc)[id];
  if (table == nullptr) table = zoljpeg_getHeaderHuffmanTable(&header, id, isAc);
  // A missing table is not an error yet: the scan's entry stays null, and jprog_initialiseDecoder
  // decides.
  if (table == nullptr || parser.decoders[isAc][id] != nullptr) return ZOLERR_OK;
  OwnedHuffmanDecoder built;
  ZOL_TRY(huffman_createDecoderTables(built, table));
  parser.decoders[isAc][id] = built.get();
  return decoder.huffmanDecoders.append(std::move(built));
}

ZOLERROR addScan(JPROG_DECODER& decoder, const ZOLJPEG_HEADER& header) {
  ScanParser& parser = *decoder.parser;
  // Has to come before the decoders are looked up, or the scan would get those of the replaced
  // tables.
  adoptNewTables(parser);
  JPROG_SCAN scan{.header = parser.segments.header, .restartInterval = parser.segments.restartInterval};
  const bool isAc = !scan.isDc();
  for (uint32_t i = 0; i < scan.header.componentCount; ++i) {
    const uint32_t id = isAc ? scan.header.components[i].acSelector : scan.header.components[i].dcSelector;
    ZOL_TRY(provideDecoder(decoder, header, isAc, id));
    scan.decoders[i] = parser.decoders[isAc][id];
  }
  return decoder.scans.append(std::move(scan));
}

ZOLERROR parseStep(JPROG_DECODER& decoder, ZOLJPEG_HEADER& header, QXSTREAM* stream) {
  ScanParser& parser = *decoder.parser;
  // When input runs out, this returns with the flag still set, so the next call goes on filling
  // the same scan.
  if (parser.inScanData) ZOL_TRY(readScanData(decoder.scans.back(), stream));
  parser.inScanData = false;

  bool endOfImage = false;
  const ZOLERROR result = zoljpeg_parseHeaderProgressive(stream, header, parser.segments, endOfImage);
  // A file cut before its first scan has a picture all the same, of no coded data.
  decoder.cutShort = result == ZOLERR_END_OF_STREAM;
  // Once there is a scan, a corrupt segment ends the picture instead of failing it, and cutShort
  // stays false.
  if (endOfImage || decoder.cutShort || (!decoder.scans.empty() && result == ZOLERR_CORRUPT_DATA)) {
    return ZOLERR_FINISHED;
  }
  ZOL_TRY(result);
  parser.inScanData = true;
  return addScan(decoder, header);
}

}  // namespace

ZOLERROR jprog_parseImage(JPROG_DECODER& decoder, ZOLJPEG_HEADER& header, QXSTREAM* stream) {
  // No parser means a fresh start, which drops all earlier scans. After ZOLERR_FINISHED the parser
  // is gone too, so a caller who wants to keep the scans must not call again.
  if (!decoder.parser) {
    decoder = {.parser = allocate<ScanParser>()};
    if (!decoder.parser) return ZOLERR_NO_MEMORY;
    decoder.parser->segments.restartInterval = header.restartInterval;
    qxstream_abort(stream);
    qxstream_seek(stream, header.firstMcuPosition);
  }
  const ZOLERROR result = parseStep(decoder, header, stream);
  if (result == ZOLERR_FINISHED) decoder.parser.reset();
  if (ZOL_FAILED(result) && result != ZOLERR_NEED_MORE_DATA) decoder = {};
  return result;
}

}  // namespace fotoquel
