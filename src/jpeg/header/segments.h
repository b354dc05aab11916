// Reading the marker segments of a stream.
#pragma once

#include "foundation/stream/stream_io.h"
#include "jpeg/header/header_parts.h"

namespace fotoquel {

/// The marker loop of both parsers. It keeps its place over ZOLERR_NEED_MORE_DATA.
class SegmentReader {
 public:
  /// Hands each segment to `handle(marker, payload)` until that answers other than ZOLERR_OK, which for
  /// ZOLERR_FINISHED is a success. Stray bytes, fill bytes and markers that stand alone are passed over, but with
  /// `stopsAtEoi` the end of the image is handed on too.
  template <class Handler>
  ZOLERROR read(QXSTREAM* stream, bool stopsAtEoi, Handler handle) {
    for (;;) {
      if (marker_ == kNoMarker) ZOL_TRY(findMarker(stream, stopsAtEoi));
      ReadLock payload(stream);
      if (payloadSize_ != 0) ZOL_TRY(payload.acquire(payloadSize_));
      const ZOLERROR result = handle(std::exchange(marker_, kNoMarker), payload.bytes());
      consume(payload, payloadSize_);
      if (result != ZOLERR_OK) return result == ZOLERR_FINISHED ? ZOLERR_OK : result;
    }
  }

  /// The bytes read so far. While a segment is handled, its payload is not among them.
  uint32_t consumed() const { return consumed_; }

 private:
  static constexpr uint8_t kNoMarker = 0;

  ZOLERROR findMarker(QXSTREAM* stream, bool stopsAtEoi);

  void consume(ReadLock& lock, uint32_t count) {
    lock.consume(count);
    consumed_ += count;
  }

  uint8_t marker_ = kNoMarker;  ///< Read, while its payload is not.
  uint32_t payloadSize_ = 0;
  uint32_t consumed_ = 0;
};

/// With `tables` or `header` NULL, the segment is only passed over.
ZOLERROR readHuffmanTables(ByteSpan payload, ZOLJPEG_HUFFMANTABLES* tables);
ZOLERROR readQuantizationTables(ByteSpan payload, ZOLJPEG_HEADER* header);
ZOLERROR readRestartInterval(ByteSpan payload, uint16_t& interval);

/// An APP2 segment, whose payload lies at stream position `position`. One that is not MPF is passed over.
ZOLERROR readMpf(ByteSpan payload, uint32_t position, ZOLJPEG_MPF& mpf);

struct ScanHeader {
  struct Component {
    uint8_t id;
    uint8_t dcSelector;
    uint8_t acSelector;
  };

  std::array<Component, ZOLJPEG_MAX_COMPONENTS> components;
  uint8_t componentCount;
  uint8_t spectralStart;
  uint8_t spectralEnd;
  uint8_t approximationHigh;  ///< 0 in a first scan, as opposed to a refinement.
  uint8_t approximationLow;
};

/// What the segments before a progressive scan say.
struct ScanSegments {
  ~ScanSegments() { releaseHuffmanTables(tables); }

  SegmentReader reader;
  ZOLJPEG_HUFFMANTABLES tables{};
  uint16_t restartInterval = 0;  ///< Stays as it is unless a segment sets it.
  ScanHeader header{};
};

/// Parses through the next scan header or the end of the image. Quantisation tables go to the header.
/// May be repeated after ZOLERR_NEED_MORE_DATA.
ZOLERROR zoljpeg_parseHeaderProgressive(QXSTREAM* stream, ZOLJPEG_HEADER& header, ScanSegments& scan, bool& endOfImage);

}  // namespace fotoquel
