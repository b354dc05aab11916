// Hands the random-access decoder an index that comes from outside (a full index, Korvex tags or a compressed index)
// and decodes regions of the picture through it.
//
// Input: a byte that chooses the kind of index, its length as two bytes, the index, four bytes that check a compressed
// index, then the file.

#include <array>

#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/jpeg/korvex_index.h"
#include "foundation/cpp_helpers/handles.h"
#include "fuzz/support/fuzz_input.h"

using namespace fotoquel;

namespace {

using OwnedVoskel = Owned<VOSKEL_DECODER, voskel_destroyDecoder>;

enum class IndexKind : uint8_t { Full, Tags, Compressed, CompressedFromTags, Count };

constexpr uint32_t kScales[] = {1, 2, 4, 8, 16, 32};
constexpr int32_t kRegionSide = 48;
// A few bytes can claim a picture of 65535 x 65535, whose index and transcoding take their time without any fault.
constexpr int64_t kMostPixels = 1 << 22;

/// A stream over bytes that stay the caller's.
ZOLERROR streamOver(std::span<const uint8_t> bytes, UTIL_BUFFER& buffer, OwnedStream& stream) {
  buffer = {static_cast<uint32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
  return qxstream_createBufferStream(&buffer, 0, stream.receive());
}

ZOLERROR prepare(VOSKEL_DECODER* decoder, IndexKind kind, std::span<const uint8_t> index, uint32_t checkValue,
                 std::span<const uint8_t> file) {
  UTIL_BUFFER indexBuffer{static_cast<uint32_t>(index.size()), const_cast<uint8_t*>(index.data())};
  UTIL_BUFFER tagBuffer{};
  OwnedStream tags;
  switch (kind) {
    case IndexKind::Full:
      ZOL_TRY(voskel_setFullIndex(decoder, &indexBuffer));
      return voskel_prepareDecoder(decoder, nullptr);
    case IndexKind::Tags:
      ZOL_TRY(streamOver(index, tagBuffer, tags));
      return voskel_prepareDecoder(decoder, tags.get());
    case IndexKind::Compressed:
      voskel_setCompressedIndex(decoder, &indexBuffer, checkValue);
      return voskel_prepareDecoder(decoder, nullptr);
    case IndexKind::CompressedFromTags: {
      UTIL_BUFFER fileBuffer{};
      OwnedStream fileStream;
      ZOL_TRY(streamOver(file, fileBuffer, fileStream));
      UTIL_BUFFER compressed{};
      UTIL_SIZE size{};
      uint32_t adler = 0;
      const ZOLERROR made = voskel_compressKorvexIndex(fileStream.get(), &indexBuffer, checkValue & 0xFF, &compressed,
                                                       &checkValue, &size, &adler);
      ZOLERROR result = made;
      if (made == ZOLERR_OK) {
        voskel_setCompressedIndex(decoder, &compressed, checkValue);
        result = voskel_prepareDecoder(decoder, nullptr);
      }
      oslmem_free(compressed.data);
      return result;
    }
    case IndexKind::Count: break;
  }
  return ZOLERR_BAD_ARGUMENT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const auto kind = static_cast<IndexKind>(input.below(static_cast<uint32_t>(IndexKind::Count)));
  const auto index = input.takeBytes(input.take<uint16_t>());
  const uint32_t checkValue = input.take<uint32_t>();
  const auto file = input.rest();

  UTIL_BUFFER fileBuffer{};
  OwnedStream stream;
  OwnedVoskel decoder;
  if (streamOver(file, fileBuffer, stream) != ZOLERR_OK ||
      voskel_createDecoder(stream.get(), nullptr, false, decoder.receive()) != ZOLERR_OK)
    return 0;
  ZOLJPEG_HEADER* header = nullptr;
  voskel_getDecoderHeader(decoder.get(), &header);
  const int32_t width = zoljpeg_getHeaderWidth(header), height = zoljpeg_getHeaderHeight(header);
  if (int64_t{width} * height > kMostPixels || prepare(decoder.get(), kind, index, checkValue, file) != ZOLERR_OK) {
    return 0;
  }

  std::array<uint32_t, kRegionSide * kRegionSide> pixels;
  QXBITMAP target{};
  qxbitmaputil_initFromData(pixels.data(), kRegionSide, kRegionSide, kRegionSide * 4, UTIL_COLORMODE_ARGB8888, &target);
  for (const uint32_t unsignedScale : kScales) {
    const auto scale = static_cast<int32_t>(unsignedScale);
    const UTIL_RECT corner{0, 0, kRegionSide, kRegionSide};
    const UTIL_RECT middle{width / scale / 2 - kRegionSide / 2, height / scale / 2 - kRegionSide / 2, kRegionSide,
                           kRegionSide};
    voskel_getRegionScaledClipped(decoder.get(), &corner, unsignedScale, &target);
    voskel_getRegionScaledClipped(decoder.get(), &middle, unsignedScale, &target);
  }
  return 0;
}
