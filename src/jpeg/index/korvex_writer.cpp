// Making the compressed index from tags.
#include "fotoquel/foundation/checksum.h"
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/jpeg/korvex_index.h"
#include "foundation/cpp_helpers/handles.h"
#include "foundation/cpp_helpers/scope_guard.h"
#include "foundation/stream/stream_io.h"
#include "jpeg/encoder/huffman_encoder.h"
#include "jpeg/index/korvex_groups.h"

using namespace fotoquel;

namespace {

// How much of the stream behind the header goes into the Adler-32 value. A stream with less left
// than that fails.
constexpr uint32_t kIdentifyingBytes = 1024;
constexpr uint32_t kFirstOutputSize = 65536;

/// In blocks: the largest count that folds into a DC difference and is whole MCUs in every layout.
constexpr uint32_t kLongestRun = 4092;

/// Lets a reader look ahead at the end of the index.
constexpr uint32_t kTrailingBits = 31;

// The state of one compression. The tags stay the caller's and must outlive it: 16-bit
// little-endian block lengths, MCU by MCU. The order of the members matters, as
// voskelCreateIndexCompressor initialises them by position.
struct VOSKEL_INDEXCOMPRESSOR {
  uint32_t tag(uint32_t block) const { return loadLittle<uint16_t>(tags + size_t{block} * sizeof(uint16_t)); }

  McuLayout layout;
  uint32_t mcuCount = 0;
  const uint8_t* tags = nullptr;
  uint32_t threshold = 0;
  KorvexGroups groups;
  CodeBook codes[McuLayout::kMaxPlanes];
  OUTPUT_BITSTREAM writer{};
};

ZOLERROR voskelCreateIndexCompressor(const ZOLJPEG_HEADER& header, const UTIL_BUFFER& tags, uint32_t threshold,
                                     VOSKEL_INDEXCOMPRESSOR& compressor) {
  const McuLayout layout(header.colorSpacing);
  const KorvexGroups groups(layout);
  // More than two MCUs are needed each way, so there are at least nine blocks, and the check value
  // can count back from the last without wrapping.
  if (header.progressive || header.componentCount > McuLayout::kMaxPlanes || !voskelCanCompressIndex(&header) ||
      !groups.isSupported() || header.width <= 2 * layout.width || header.height <= 2 * layout.height) {
    return ZOLERR_BAD_ARGUMENT;
  }
  const uint32_t mcuCount =
      divideUp<uint32_t>(header.width, layout.width) * divideUp<uint32_t>(header.height, layout.height);
  // At 640x480 with MCUs of 16x16 and six blocks, 40 * 30 MCUs make 7200 blocks, so 14400 bytes
  // are needed. A larger buffer is accepted.
  if (tags.size < sizeProduct(mcuCount, layout.blockCount, sizeof(uint16_t))) return ZOLERR_BAD_ARGUMENT;

  compressor = {layout, mcuCount, tags.data, threshold, groups};
  for (int c = 0; c < layout.planeCount; ++c) compressor.codes[c] = CodeBook(header.huffman.dc[header.dcSelector[c]]);
  return ZOLERR_OK;
}

ZOLERROR voskelIndexEncodeValue(VOSKEL_INDEXCOMPRESSOR& compressor, int32_t value, int component) {
  // A jump between lengths beyond this range has no code, and the whole compression fails.
  // Stuffing is off because the index isn't searched for markers.
  if (std::abs(value) > kLargestDcDifference) return ZOLERR_BAD_ARGUMENT;
  putBits(compressor.writer, compressor.codes[component].value(value), Stuffing::kOff);
  return ZOLERR_OK;
}

/// How many MCUs from `first` on the group's next run covers. Short blocks are not worth their length's bits: a decoded
/// run lasts while each MCU has one, and a coded run ends with the first MCU that does.
uint32_t chooseRun(const VOSKEL_INDEXCOMPRESSOR& compressor, int component, const KorvexGroup& group, uint32_t first) {
  // The plane's offset tells which block of the MCU is the group's first. With six blocks per MCU
  // and an offset of 256, that is block 4, so in MCU 10 the search starts at block 64.
  const auto isShort = [&](uint32_t mcu) {
    const uint32_t block =
        mcu * compressor.layout.blockCount + compressor.layout.planes[component].offset / ZOLJPEG_BLOCK_SIZE;
    for (uint32_t k = 0; k < group.blocksPerMcu; ++k) {
      if (compressor.tag(block + k) < compressor.threshold) return true;
    }
    return false;
  };
  // With four blocks per MCU, a coded run covers at most 1023 MCUs and a decoded one 1022, or what
  // is left of the image.
  const uint32_t longest =
      std::min(kLongestRun / group.blocksPerMcu - (group.coded ? 0 : 1), compressor.mcuCount - first);
  uint32_t run = 0;
  while (run < longest && isShort(first + run) != group.coded) ++run;
  // A coded run takes in the short MCU that ends it: from MCU 5 with the first short one at 8, it
  // covers four. It is thus never empty, which ends the loop in enterMcu when a decoded run of 0
  // comes first.
  return group.coded ? std::min(run + 1, longest) : run;
}

ZOLERROR compressMcu(VOSKEL_INDEXCOMPRESSOR& compressor, uint32_t mcu) {
  ZOL_TRY(output_check_buffer(&compressor.writer));
  ZOL_TRY(compressor.groups.enterMcu([&](int component, KorvexGroup& group) {
    group.mcusLeft = chooseRun(compressor, component, group, mcu);
    // Written in blocks: 10 MCUs of four blocks are 40, folded to 20, while 3 blocks become -2.
    return voskelIndexEncodeValue(compressor, foldRun(static_cast<int32_t>(group.mcusLeft * group.blocksPerMcu)),
                                  component);
  }));
  uint32_t block = mcu * compressor.layout.blockCount;
  for (int c = 0; c < compressor.layout.planeCount; ++c) {
    KorvexGroup& group = compressor.groups[c];
    for (uint32_t k = 0; k < group.blocksPerMcu; ++k) {
      const auto length = static_cast<int32_t>(compressor.tag(block++));
      if (group.coded) ZOL_TRY(voskelIndexEncodeValue(compressor, length - group.previousLength, c));
      // Kept up in decoded runs too, so a coded run starts from the length just before it. The
      // first difference is taken from 0.
      group.previousLength = length;
    }
  }
  return ZOLERR_OK;
}

ZOLERROR voskelCompressIndex(VOSKEL_INDEXCOMPRESSOR& compressor, UTIL_BUFFER& index) {
  UTIL_BUFFER output{kFirstOutputSize, static_cast<uint8_t*>(oslmem_alloc(kFirstOutputSize))};
  if (output.data == nullptr) return ZOLERR_NO_MEMORY;
  // Looks at output.data when it runs, so it doesn't free a buffer that has been handed over. It
  // is declared before the stream, which is therefore gone by then.
  const ScopeGuard freeOutput([&] { oslmem_free(output.data); });
  OwnedStream stream;
  ZOL_TRY(qxstream_createBufferStream(&output, 0, stream.receive()));

  OUTPUT_BITSTREAM& writer = compressor.writer;
  ZOL_TRY(init_output_bitstream(&writer, stream.get()));
  for (uint32_t mcu = 0; mcu < compressor.mcuCount; ++mcu) ZOL_TRY(compressMcu(compressor, mcu));
  // With 5 bits pending, 26 zeros are added to make 31.
  putBits(writer, {0, kTrailingBits - writer.pendingBits}, Stuffing::kOff);
  output_flush(&writer);
  ZOL_TRY(close_output_bitstream(&writer));
  // Asked after closing, so that flushed bytes count. The position is the index's length;
  // output.size starts as the buffer's capacity.
  ZOL_TRY(qxstream_tell(stream.get(), &index.size));
  index.data = std::exchange(output.data, nullptr);
  return ZOLERR_OK;
}

}  // namespace

int voskelCanCompressIndex(const ZOLJPEG_HEADER* header) {
  for (uint32_t c = 0; c < header->componentCount; ++c) {
    const uint8_t* table =
        zoljpeg_getHeaderHuffmanTable(header, zoljpeg_getHeaderHuffmanTableSelector(header, c, 0), 0);
    // The setter admits no repeats and no category above the maximum, so with this count a table
    // has a code for each category.
    if (table == nullptr || symbolCountOf(table) != kMaxDcCategory + 1) return 0;
  }
  return 1;
}

ZOLERROR voskel_compressKorvexIndex(QXSTREAM* stream, const UTIL_BUFFER* tags, uint32_t threshold, UTIL_BUFFER* index,
                                    uint32_t* checkValue, UTIL_SIZE* size, uint32_t* adler) {
  if (stream == nullptr || !util_isValidBuffer(tags) || index == nullptr || checkValue == nullptr || size == nullptr ||
      adler == nullptr) {
    return ZOLERR_BAD_ARGUMENT;
  }
  *index = {};
  OwnedHeader header;
  ZOL_TRY(parseOwnHeader(stream, ZOLJPEG_OWNER_CALLER, header));
  uint8_t scanStart[kIdentifyingBytes];
  ZOL_TRY(readExactly(stream, scanStart));
  *adler = zolmath_updateAdler32(1, scanStart, kIdentifyingBytes);
  *size = {header->width, header->height};

  VOSKEL_INDEXCOMPRESSOR compressor;
  ZOL_TRY(voskelCreateIndexCompressor(*header, *tags, threshold, compressor));
  ZOL_TRY(voskelCompressIndex(compressor, *index));
  // Of 7200 blocks, 7197 gives the upper 16 bits and 7198 the lower.
  const uint32_t checked = compressor.mcuCount * compressor.layout.blockCount - kCheckedBlockFromEnd;
  *checkValue = compressor.tag(checked) << 16 | compressor.tag(checked + 1);
  return ZOLERR_OK;
}
