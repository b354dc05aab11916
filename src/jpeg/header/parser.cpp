/*
 * Reads the segments of a JPEG header into a ZOLJPEG_HEADER, and those ahead of each progressive
 * scan into a ScanSegments. HeaderParser checks the start of image, then lets its SegmentReader
 * hand each segment to handle(), which picks a function by marker; ZOLERR_OK asks for the next
 * segment and ZOLERR_FINISHED ends the walk. A baseline header ends with its scan header, a
 * progressive one already with its frame header, after which zoljpeg_parseHeaderProgressive is
 * called for the scans. Order matters for baseline images: the scan header is checked against the
 * frame and tables read before it.
 */
#include "foundation/cpp_helpers/bytes.h"
#include "jpeg/header/segments.h"

namespace fotoquel {
namespace {

constexpr uint8_t kMaxSamplingFactor = 4;
// T.81 allows a factor of three, but it is turned down here as unsupported rather than corrupt.
constexpr uint8_t kUnsupportedFactor = 3;
constexpr uint8_t kMaxPointTransform = 13;

// The fields of a component in a frame header, and in a scan header with the three that end it.
enum FrameComponentField { kFrameId = 0, kFrameFactors = 1, kFrameTable = 2 };
enum ScanComponentField { kScanId = 0, kScanTables = 1 };
enum ScanEndField { kSpectralStart = 0, kSpectralEnd = 1, kApproximation = 2 };

ZOLERROR readFrameComponents(const uint8_t* fields, ZOLJPEG_HEADER& header) {
  // The lowest bit of each factor's nibble. The loop below halves all factors together until at
  // least one is odd, so components that all have 2x2 are stored as 1x1, while 2x2 beside 1x1
  // stays as it is. It ends because no factor is zero.
  constexpr ORBA_COLORSPACING kLowestBits = 0x11111111;
  ORBA_COLORSPACING spacing = 0;
  for (uint32_t c = 0; c < header.componentCount; ++c, fields += kFrameComponentSize) {
    const std::array factors{highNibble(fields[kFrameFactors]), lowNibble(fields[kFrameFactors])};
    // With only two factors, the least and the most are the factors themselves, so the tests below
    // cover both.
    const auto [least, most] = std::ranges::minmax(factors);
    // The table selector is checked here because it later serves as an index into
    // header.quantization.
    if (least == 0 || most > kMaxSamplingFactor || fields[kFrameTable] >= ZOLJPEG_MAX_TABLES)
      return ZOLERR_CORRUPT_DATA;
    if (least == kUnsupportedFactor || most == kUnsupportedFactor) return ZOLERR_UNSUPPORTED_FORMAT;
    header.componentId[c] = fields[kFrameId];
    header.quantizationSelector[c] = fields[kFrameTable];
    spacing |= uint32_t{factors[0]} << kHorizontalFactorShift[c] | uint32_t{factors[1]} << kVerticalFactorShift[c];
  }
  while ((spacing & kLowestBits) == 0) spacing >>= 1;
  // A scan of one component has one block to an MCU, whatever its factors (T.81, A.2.2).
  header.colorSpacing = header.componentCount == 1 ? ORBA_COLORSPACING{ORBA_COLORSPACING_YUV400} : spacing;
  return ZOLERR_OK;
}

ZOLERROR readFrame(ByteSpan payload, ZOLJPEG_HEADER& header) {
  enum { kPrecision = 0, kHeight = 1, kWidth = 3, kCount = 5 };
  constexpr size_t kLargestFrame = 20;
  if (payload.size() > kLargestFrame) return ZOLERR_CORRUPT_DATA;
  if (payload.size() < kFrameFixedSize) return ZOLERR_JPEG_BAD_SEGMENT;
  if (payload[kPrecision] != kSamplePrecision) return ZOLERR_BAD_SIZE;
  const uint32_t count = payload[kCount];
  if (count != 1 && count != kColorComponents && count != ZOLJPEG_MAX_COMPONENTS) return ZOLERR_JPEG_COMPONENT_COUNT;
  // Three components take exactly 6 + 3 * 3 = 15 bytes. This makes the component fields readable
  // without further checks.
  if (payload.size() != kFrameFixedSize + count * kFrameComponentSize) return ZOLERR_JPEG_BAD_SEGMENT;
  // Must be set before readFrameComponents, which loops over it. A frame that fails further down
  // leaves the header partly changed.
  header.componentCount = count;
  header.height = loadBig<uint16_t>(&payload[kHeight]);
  header.width = loadBig<uint16_t>(&payload[kWidth]);
  // T.81 lets a height of zero stand for one given later in the stream; such images are refused.
  if (header.width == 0 || header.height == 0) return ZOLERR_CORRUPT_DATA;
  return readFrameComponents(&payload[kFrameFixedSize], header);
}

/// The payload must be of the size that `count` components take.
ZOLERROR readScanHeader(ByteSpan payload, uint32_t count, ScanHeader& scan) {
  // Skips the component count, which the caller has dealt with.
  const uint8_t* fields = &payload[1];
  scan.componentCount = static_cast<uint8_t>(count);
  for (ScanHeader::Component& component : std::span(scan.components).first(count)) {
    component = {fields[kScanId], highNibble(fields[kScanTables]), lowNibble(fields[kScanTables])};
    // The selectors index the arrays of Huffman tables, so a larger one must not get through.
    if (std::max(component.dcSelector, component.acSelector) >= ZOLJPEG_MAX_TABLES) return ZOLERR_CORRUPT_DATA;
    fields += kScanComponentSize;
  }
  // The loop has moved `fields` past the last component, to the three bytes that end the header.
  scan.spectralStart = fields[kSpectralStart];
  scan.spectralEnd = fields[kSpectralEnd];
  scan.approximationHigh = highNibble(fields[kApproximation]);
  scan.approximationLow = lowNibble(fields[kApproximation]);
  return ZOLERR_OK;
}

ZOLERROR readBaselineScan(ByteSpan payload, ZOLJPEG_HEADER& header) {
  // A baseline scan must hold all components of the frame, so the frame's count sets the expected
  // size: 4 + 3 * 2 = 10 bytes for three.
  const uint32_t count = header.componentCount;
  if (payload.size() != kScanFixedSize + count * kScanComponentSize) return ZOLERR_JPEG_BAD_SCAN_HEADER;
  ScanHeader scan{};
  ZOL_TRY(readScanHeader(payload, count, scan));
  std::array<uint8_t, ZOLJPEG_MAX_COMPONENTS> ids{};
  for (uint32_t c = 0; c < count; ++c) {
    ids[c] = scan.components[c].id;
    header.dcSelector[c] = scan.components[c].dcSelector;
    header.acSelector[c] = scan.components[c].acSelector;
    // Every table that a component selects must be there before its scan is accepted, be it from
    // this header or kept from an earlier one.
    if (header.huffman.dc[header.dcSelector[c]] == nullptr || header.huffman.ac[header.acSelector[c]] == nullptr ||
        header.quantization[header.quantizationSelector[c]] == nullptr) {
      return ZOLERR_CORRUPT_DATA;
    }
  }
  // Some writers number the components differently in frame and scan, and still mean the same order.
  const ByteSpan inScan(ids.data(), count);
  const ByteSpan inFrame(header.componentId, count);
  // With 1, 2, 3 in the frame, a scan with 0, 1, 2 passes as merely numbered differently, while 1,
  // 3, 2 is a real change of order and is refused.
  const bool reordered = !std::ranges::equal(inScan, inFrame) && std::ranges::is_permutation(inScan, inFrame);
  return reordered ? ZOLERR_JPEG_BAD_SCAN_HEADER : ZOLERR_FINISHED;
}

ZOLERROR readProgressiveScan(ByteSpan payload, ScanHeader& scan) {
  // A progressive scan may hold only some of the components, so the count comes from the scan
  // itself.
  const uint32_t count = payload.empty() ? 0 : payload[0];
  if (count == 0 || count > ZOLJPEG_MAX_COMPONENTS) return ZOLERR_CORRUPT_DATA;
  if (payload.size() != kScanFixedSize + count * kScanComponentSize) return ZOLERR_CORRUPT_DATA;
  ZOL_TRY(readScanHeader(payload, count, scan));
  // The band must lie within the 64 coefficients of a block. Successive approximation is checked
  // only in its low position.
  const bool valid = scan.spectralStart <= scan.spectralEnd && scan.spectralEnd < ZOLJPEG_BLOCK_SIZE &&
                     scan.approximationLow <= kMaxPointTransform;
  return valid ? ZOLERR_FINISHED : ZOLERR_CORRUPT_DATA;
}

ZOLERROR readJfif(ByteSpan payload, ZOLJPEG_HEADER& header) {
  constexpr size_t kJfifSize = 14;
  if (payload.size() < sizeof "JFIF") return ZOLERR_OK;
  // Set for any identifier, as long as the payload is big enough to hold one.
  header.hasApp0 = 1;
  return beginsWith(payload, "JFIF\0") && payload.size() < kJfifSize ? ZOLERR_JPEG_BAD_SEGMENT : ZOLERR_OK;
}

ZOLERROR readExif(ByteSpan payload, ZOLJPEG_HEADER& header) {
  // The first Exif segment wins. XMP uses the same marker with another identifier and is passed
  // over.
  if (header.exif != nullptr || !beginsWith(payload, "Exif")) return ZOLERR_OK;
  ZOL_TRY(replaceWithCopy(header.exif, payload));
  header.exifLength = static_cast<uint32_t>(payload.size());
  return ZOLERR_OK;
}

ZOLERROR readJps(ByteSpan payload, ZOLJPEG_HEADER& header) {
  // Two bytes lie between the identifier and the descriptor.
  enum { kIdentifierSize = 8, kDescriptor = 10 };
  if (payload.size() < kIdentifierSize) return ZOLERR_OK;
  header.hasJps = beginsWith(payload, "_JPSJPS_");
  if (header.hasJps == 0) return ZOLERR_OK;
  if (payload.size() < kDescriptor + sizeof header.jpsDescriptor) return ZOLERR_JPEG_TRUNCATED;
  header.jpsDescriptor = loadBig<uint32_t>(&payload[kDescriptor]);
  return ZOLERR_OK;
}

ZOLERROR readAdobe(ByteSpan payload, ZOLJPEG_HEADER& header) {
  // The transform follows the five letters and three fields of two bytes: 5 + 3 * 2 = 11.
  constexpr size_t kTransform = 11;
  if (payload.size() <= kTransform || !beginsWith(payload, "Adobe")) return ZOLERR_OK;
  header.hasAdobe = 1;
  header.adobeTransform = payload[kTransform];
  return ZOLERR_OK;
}

ZOLERROR readComment(ByteSpan payload, ZOLJPEG_HEADER& header) {
  // Empty comments, and those beyond what a 16-bit count can hold, are dropped without failing the
  // parse.
  return payload.empty() || header.commentCount == UINT16_MAX ? ZOLERR_OK : appendComment(header, payload);
}

/// The segments from the start of an image to its first scan.
class HeaderParser {
 public:
  HeaderParser(QXSTREAM* stream, ZOLJPEG_HEADER& header, bool keepTables)
      : stream_(stream), header_(header), keepTables_(keepTables) {}

  ZOLERROR parse() {
    // Stays zero unless the whole parse succeeds, since the real position is stored last.
    header_.firstMcuPosition = 0;
    ZOL_TRY(qxstream_tell(stream_, &header_.startPosition));
    qxstream_setByteOrder(stream_, QXSTREAM_BIG_ENDIAN);
    std::array<uint8_t, kMarkerSize> start;
    ZOL_TRY(readExactly(stream_, start));
    if (!beginsWithSoi(start)) return ZOLERR_JPEG_NO_SOI;
    // An image without a restart segment has no restarts, so an interval from an earlier image
    // must not remain.
    header_.restartInterval = 0;
    ZOL_TRY(reader_.read(stream_, false, [&](uint8_t marker, ByteSpan payload) { return handle(marker, payload); }));
    return qxstream_tell(stream_, &header_.firstMcuPosition);
  }

 private:
  ZOLERROR handle(uint8_t marker, ByteSpan payload) {
    if (isFrameMarker(marker)) return handleFrame(marker, payload);
    switch (marker) {
      // With keepTables_ the two table readers get no place to store into, so the header's present
      // tables stay in use.
      case kDht: return readHuffmanTables(payload, keepTables_ ? nullptr : &header_.huffman);
      case kDqt: return readQuantizationTables(payload, keepTables_ ? nullptr : &header_);
      case kDri: return readRestartInterval(payload, header_.restartInterval);
      // Without a frame from this image, the component count and selectors would be those of an
      // earlier one.
      case kSos: return hasFrame_ ? readBaselineScan(payload, header_) : ZOLERR_CORRUPT_DATA;
      case kAppJfif: return readJfif(payload, header_);
      case kAppExif: return readExif(payload, header_);
      case kAppMpf: return readMpf(payload, payloadPosition(), header_.mpf);
      case kAppJps: return readJps(payload, header_);
      case kAppAdobe: return readAdobe(payload, header_);
      case kCom: return readComment(payload, header_);
      // Unknown segments are skipped.
      default: return ZOLERR_OK;
    }
  }

  ZOLERROR handleFrame(uint8_t marker, ByteSpan payload) {
    // An extended sequential frame counts as not progressive and goes the same way as a baseline
    // one.
    header_.progressive = marker == kSofProgressive;
    ZOL_TRY(readFrame(payload, header_));
    hasFrame_ = true;
    if (header_.progressive == 0) return ZOLERR_OK;
    // A progressive header thus comes back without the Exif data read ahead of its frame.
    releaseExif(header_);
    return ZOLERR_FINISHED;
  }

  // The start of image was read outside reader_, so its two bytes are added to what the reader has
  // counted.
  uint32_t payloadPosition() const { return header_.startPosition + kMarkerSize + reader_.consumed(); }

  QXSTREAM* stream_;
  ZOLJPEG_HEADER& header_;
  bool keepTables_;
  // parse() does not clear componentCount, so only this flag tells that the current image has had
  // a frame.
  bool hasFrame_ = false;
  SegmentReader reader_;
};

}  // namespace

// Reads up to the next scan header or the end of the image. New Huffman tables and restart
// intervals go into `scan`, quantization tables into `header`. `endOfImage` is only ever set to
// true, so the caller has to start it as false.
ZOLERROR zoljpeg_parseHeaderProgressive(QXSTREAM* stream, ZOLJPEG_HEADER& header, ScanSegments& scan,
                                        bool& endOfImage) {
  return scan.reader.read(stream, true, [&](uint8_t marker, ByteSpan payload) -> ZOLERROR {
    switch (marker) {
      case kDht: return readHuffmanTables(payload, &scan.tables);
      case kDqt: return readQuantizationTables(payload, &header);
      case kDri: return readRestartInterval(payload, scan.restartInterval);
      case kSos: return readProgressiveScan(payload, scan.header);
      case kEoi: endOfImage = true; return ZOLERR_FINISHED;
      // The frame has already been read by zoljpeg_parseHeader, and a second one is refused.
      default: return isFrameMarker(marker) ? ZOLERR_BAD_SIZE : ZOLERR_OK;
    }
  });
}

}  // namespace fotoquel

using namespace fotoquel;

ZOLERROR zoljpeg_parseHeader(QXSTREAM* stream, ZOLJPEG_HEADER* header, int keepTables) {
  if (stream == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The parser lives only for this call, so a repeated call begins again with the start of image
  // and needs the stream back at that place.
  const ZOLERROR result = HeaderParser(stream, *header, keepTables != 0).parse();
  // An open request would keep the caller from seeking back.
  if (result == ZOLERR_NEED_MORE_DATA) qxstream_abort(stream);
  return result;
}
