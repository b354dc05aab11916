/*
 * Serializes a baseline header as a numbered run of pieces: start of image with its first
 * application segment, XMP, extra bytes, comments, then tables, frame and scan. writeHeader first
 * refuses blocks that are too large, then runs every piece through the same code twice: once into
 * a Sink without a window to learn the size, and once into a stream window of exactly that size.
 * The caller's `written` moves on only after a piece has gone out, so it names the piece to resume
 * at.
 */
#include "jpeg/header/header_writer.h"

#include "fotoquel/jpeg/tables.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/stream/stream_io.h"
#include "jpeg/header/header_parts.h"

namespace fotoquel {
namespace {

/// Version 1.01, square pixels of no stated size, no thumbnail.
constexpr uint8_t kJfifPayload[] = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};

/// Takes a segment's bytes. Without a window it only counts them.
struct Sink {
  uint8_t* window = nullptr;
  uint32_t size = 0;

  // `size` is both the count and the write offset, so it grows in either mode. The window has to
  // hold all that is put, which the counting run before it ensures.
  void bytes(ByteSpan data) {
    if (window != nullptr) std::ranges::copy(data, window + size);
    size += static_cast<uint32_t>(data.size());
  }

  void byte(uint32_t value) { bytes(std::array{static_cast<uint8_t>(value)}); }

  void word(uint32_t value) {
    byte(value >> 8);
    byte(value);
  }

  void marker(Marker code) { bytes(std::array<uint8_t, kMarkerSize>{kMarkerPrefix, code}); }

  template <class Payload>
  void segment(Marker code, Payload putPayload) {
    marker(code);
    // The length is unknown until the payload has been put, so a zero holds its place and is
    // overwritten afterwards. `start` lies behind the marker, so the difference includes the
    // length field but not the marker: the 14 bytes of kJfifPayload give 16.
    const uint32_t start = size;
    word(0);
    putPayload();
    if (window != nullptr) storeBig(window + start, static_cast<uint16_t>(size - start));
  }

  void plainSegment(Marker code, ByteSpan payload) {
    segment(code, [&] { bytes(payload); });
  }
};

ByteSpan spanOf(const uint8_t* data, uint32_t size) { return data != nullptr ? ByteSpan(data, size) : ByteSpan(); }
ByteSpan spanOf(const UTIL_BUFFER* buffer) {
  return buffer != nullptr ? spanOf(buffer->data, buffer->size) : ByteSpan();
}

// Whether the block brings its own marker and a length that agrees with its size. A block of 10
// bytes must state a length of 8.
bool isWholeSegment(ByteSpan block) {
  return block.size() >= kSegmentHeadSize && loadBig<uint16_t>(&block[kMarkerSize]) + kMarkerSize == block.size();
}

/// A header as a sequence of pieces, each of which goes through one write lock. Absent ones are empty.
struct Pieces {
  // Indices of the pieces ahead of the comments; the comments begin at kFirstComment.
  enum : uint32_t { kStart, kXmp, kExtra, kFirstComment };
  // Counted from the piece behind the last comment. With two comments the frame is piece 3 + 2 + 1
  // = 6, and count() is 3 + 2 + 4 = 9.
  enum : uint32_t { kQuantization, kFrame, kHuffman, kScan, kAfterComments };

  ZOLJPEG_HEADER& header;
  ByteSpan exif;
  ByteSpan xmp;
  ByteSpan extra;

  uint32_t count() const { return kFirstComment + header.commentCount + kAfterComments; }

  // Exif data comes in two forms: a bare payload, which putStart wraps in a segment, or a complete
  // segment, which goes out as it is. `extra` also goes out unframed, so no payload limit applies
  // to it.
  bool fit() const {
    const bool exifFits =
        exif.empty() || (beginsWith(exif, "Exif") ? exif.size() <= kLargestPayload : isWholeSegment(exif));
    return exifFits && xmp.size() <= kLargestPayload &&
           std::ranges::all_of(std::span(header.comments, header.commentCount),
                               [](const ZOLJPEG_COMMENT& comment) { return comment.length <= kLargestPayload; });
  }

  // Runs twice for each piece, so it must put the same number of bytes both times.
  void put(uint32_t index, Sink& sink) const {
    if (index == kStart) return putStart(sink);
    if (index == kXmp) return xmp.empty() ? void() : sink.plainSegment(kAppExif, xmp);
    if (index == kExtra) return sink.bytes(extra);
    index -= kFirstComment;
    if (index < header.commentCount) {
      return sink.plainSegment(kCom, spanOf(header.comments[index].text, header.comments[index].length));
    }
    switch (index - header.commentCount) {
      case kQuantization: return sink.segment(kDqt, [&] { putQuantizationTables(sink); });
      case kFrame: return sink.segment(kSofBaseline, [&] { putFrame(sink); });
      case kHuffman: return sink.segment(kDht, [&] { putHuffmanTables(sink); });
      default: return sink.segment(kSos, [&] { putScan(sink); });
    }
  }

  // An image with Exif data gets no JFIF segment.
  void putStart(Sink& sink) const {
    sink.marker(kSoi);
    if (exif.empty()) return sink.plainSegment(kAppJfif, kJfifPayload);
    return beginsWith(exif, "Exif") ? sink.plainSegment(kAppExif, exif) : sink.bytes(exif);
  }

  void putQuantizationTables(Sink& sink) const {
    for (uint32_t id = 0; id < ZOLJPEG_MAX_TABLES; ++id) {
      if (header.quantization[id] == nullptr) continue;
      sink.byte(id);
      // The k-th byte put is the table's entry at deZigzagOrder[k], which brings the table into
      // the zigzag order that the segment needs.
      for (const uint8_t index : ByteSpan(deZigzagOrder, ZOLJPEG_BLOCK_SIZE)) sink.byte(header.quantization[id][index]);
    }
  }

  void putFrame(Sink& sink) const {
    sink.byte(kSamplePrecision);
    sink.word(header.height);
    sink.word(header.width);
    sink.byte(header.componentCount);
    for (uint32_t c = 0; c < header.componentCount; ++c) {
      const Sampling sampling = samplingOf(header.colorSpacing, c);
      // Frame and scan both number the components from 1, so they agree whatever
      // header.componentId holds.
      sink.byte(c + 1);
      sink.byte(fromNibbles(sampling.horizontal, sampling.vertical));
      sink.byte(header.quantizationSelector[c]);
    }
  }

  void putHuffmanTables(Sink& sink) const {
    for (uint32_t id = 0; id < ZOLJPEG_MAX_TABLES; ++id) {
      for (const bool isAc : {false, true}) {
        // The table's size is stored in the caller's header, even from this const method, because
        // `header` is a reference. The counting run already does so.
        const uint8_t* table = zoljpeg_getHeaderHuffmanTable(&header, id, isAc);
        if (table == nullptr) continue;
        (isAc ? header.huffman.acSize : header.huffman.dcSize)[id] = byteSizeOf(table);
        // The class is in the high nibble and the id in the low one: AC table 1 gives 0x11.
        sink.byte(fromNibbles(isAc, id));
        sink.bytes({table, byteSizeOf(table)});
      }
    }
  }

  void putScan(Sink& sink) const {
    // Spectral selection from 0 to 63 without successive approximation, so one scan carries whole
    // blocks.
    constexpr uint8_t kAllCoefficientsAtOnce[] = {0, ZOLJPEG_BLOCK_SIZE - 1, 0};
    sink.byte(header.componentCount);
    for (uint32_t c = 0; c < header.componentCount; ++c) {
      sink.byte(c + 1);
      sink.byte(fromNibbles(header.dcSelector[c], header.acSelector[c]));
    }
    sink.bytes(kAllCoefficientsAtOnce);
  }
};

}  // namespace

ZOLERROR writeHeader(QXSTREAM* stream, ZOLJPEG_HEADER& header, const UTIL_BUFFER* xmp, const UTIL_BUFFER* extra,
                     uint32_t& written) {
  const Pieces pieces{header, spanOf(header.exif, header.exifLength), spanOf(xmp), spanOf(extra)};
  if (header.componentCount > kColorComponents) return ZOLERR_NOT_SUPPORTED;
  if (!pieces.fit()) return ZOLERR_DOES_NOT_FIT;
  for (; written < pieces.count(); ++written) {
    Sink counter;
    pieces.put(written, counter);
    ZOL_TRY(writeExactly(stream, counter.size, [&](uint8_t* window) {
      Sink sink{window};
      pieces.put(written, sink);
    }));
  }
  return ZOLERR_OK;
}

}  // namespace fotoquel

// Each call starts at the first piece, and the count is dropped on return.
ZOLERROR zoljpeg_outputHeader(QXSTREAM* stream, ZOLJPEG_HEADER* header, const UTIL_BUFFER* xmp,
                              const UTIL_BUFFER* extra) {
  if (stream == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  uint32_t written = 0;
  return fotoquel::writeHeader(stream, *header, xmp, extra, written);
}
