// The encoder and the random-access decoder, as their tests drive them.
#pragma once

#include "fotoquel/fotoquel.h"
#include "tests/support/check.h"
#include "tests/support/picture.h"

namespace fotoquel::test {

using OwnedEncoder = Owned<VOSKEL_ENCODER, voskel_destroyEncoder>;

// Four luma blocks side by side to one of each chroma, so an MCU covers 32 x 8 pixels.
inline constexpr ORBA_COLORSPACING kYuv411 = 0x411111;
// The order counts: a test that takes the first few gets the four before 4:4:0.
inline constexpr ORBA_COLORSPACING kSpacings[] = {ORBA_COLORSPACING_YUV420, ORBA_COLORSPACING_YUV422,
                                                  ORBA_COLORSPACING_YUV444, ORBA_COLORSPACING_YUV400,
                                                  ORBA_COLORSPACING_YUV440, kYuv411};

// The size_t comes first in the product, so that it is not computed in int.
inline Picture noise(int width, int height) { return {width, height, 4, Random().bytes(size_t{4} * width * height)}; }

/// Calls `add(tile)` for the tiles, one MCU high, of a picture of 32-bit pixels, until one fails.
template <class Add>
ZOLERROR forEachTile(const VOSKEL_ENCODER* encoder, Picture picture, UTIL_COLORMODE mode, int tileWidth, Add add) {
  // The tiles go left to right and then down. Those at the right and bottom edges are cut to the
  // picture: 100 x 70 with tiles of 64 and MCUs 16 high gives widths of 64 and 36, and a last row
  // 6 high.
  const int tileHeight = static_cast<int>(voskel_getEncoderMcuHeight(encoder));
  for (int y = 0; y < picture.height; y += tileHeight) {
    for (int x = 0; x < picture.width; x += tileWidth) {
      // The tile is a picture of its own that lives until `add` returns; what `add` receives is a
      // view of it.
      Picture tile =
          picture.crop({x, y, std::min(tileWidth, picture.width - x), std::min(tileHeight, picture.height - y)});
      ZOL_TRY(add(tile.view(mode)));
    }
  }
  return ZOLERR_OK;
}

/// From the beginning to the end, with an encoder that is configured but for the input mode.
inline ZOLERROR encodeTiles(VOSKEL_ENCODER* encoder, const Picture& picture,
                            UTIL_COLORMODE mode = UTIL_COLORMODE_ARGB8888, int tileWidth = UINT16_MAX) {
  // The input mode goes in before the beginning, then come the tiles, then the end. A failure
  // returns at once without the closing call. The default tile width of 65535 is the widest a JPEG
  // can be, so each MCU row is one tile.
  OwnedCrt crt;
  ZOL_TRY(zolcrt_create(crt.receive()));
  voskel_setEncoderInputColorMode(encoder, mode);
  ZOL_TRY(voskel_beginEncoding(crt.get(), encoder));
  ZOL_TRY(forEachTile(encoder, picture, mode, tileWidth,
                      [&](const QXBITMAP& tile) { return voskel_addIPLFilterBlock(crt.get(), encoder, &tile); }));
  return voskel_endEncoding(crt.get(), encoder);
}

/// An encoder with the default configuration, and its output.
struct Encoding {
  // A failed step is reported by its expectation but does not stop the constructor.
  Encoding(int width, int height, ORBA_COLORSPACING spacing, uint32_t quality = 90, uint32_t maximum = 0)
      : output(maximum) {
    EXPECT_OK(voskel_createSwEncoder(output.stream(), encoder.receive()));
    EXPECT_OK(voskel_setEncoderDefaultConfig(get(), width, height, quality, spacing));
    voskel_getEncoderHeader(get(), &header);
  }

  VOSKEL_ENCODER* get() const { return encoder.get(); }

  // Declared before the encoder, which writes to its stream, and so destroyed after it.
  Output output;
  OwnedEncoder encoder;
  ZOLJPEG_HEADER* header = nullptr;
};

inline Bytes encode(const Picture& picture, ORBA_COLORSPACING spacing, uint32_t quality = 90) {
  Encoding encoding(picture.width, picture.height, spacing, quality);
  EXPECT_OK(encodeTiles(encoding.get(), picture));
  return encoding.output.bytes();
}

/// A random-access decoder over its own copy of a file.
struct Decoding {
  // A failed creation is kept in `created` and not reported, so that tests can feed it files that
  // must be refused. The header then stays null, and bounds() and whole() may not be called.
  explicit Decoding(const Bytes& file, bool prefetch = false)
      : input(file), created(voskel_createDecoder(input.stream(), nullptr, prefetch, decoder.receive())) {
    if (decoder) voskel_getDecoderHeader(get(), &header);
  }

  VOSKEL_DECODER* get() const { return decoder.get(); }

  // The size of the picture at a scale, in its own pixels, with a partial last one counted: 131
  // columns at scale 8 give 17.
  UTIL_RECT bounds(int scale = 1) const {
    return {0, 0, divideUp<int>(header->width, scale), divideUp<int>(header->height, scale)};
  }

  /// Prepares the decoder if need be.
  Picture region(const UTIL_RECT& rect, int scale = 1, UTIL_COLORMODE mode = UTIL_COLORMODE_AYUV4444) const {
    // The rectangle is in pixels of the scaled picture, as bounds() gives them.
    EXPECT_OK(voskel_prepareDecoder(get(), nullptr));
    Picture picture{rect.width, rect.height};
    const QXBITMAP target = picture.view(mode);
    EXPECT_OK(voskel_getRegionScaledClipped(get(), &rect, scale, &target));
    return picture;
  }

  Picture whole(int scale = 1, UTIL_COLORMODE mode = UTIL_COLORMODE_AYUV4444) const {
    return region(bounds(scale), scale, mode);
  }

  /// The length of each block, measured one by one with the decoder's reader.
  Bytes tags() const {
    // The blocks are passed in the order in which they are coded, since skipping one moves the
    // reader on to the next. The loops have no counts of their own: a seek beyond the last MCU
    // ends the outer one, and a null component the one inside.
    EXPECT_OK(voskel_prepareDecoder(get(), nullptr));
    Bytes lengths;
    for (uint32_t mcu = 0; voskel_seekToMcu(get(), mcu) == ZOLERR_OK; ++mcu) {
      for (uint32_t c = 0; const ZOLJPEG_COMPONENT* component = voskel_getDecoderComponent(get(), c); ++c) {
        for (uint32_t k = 0; k < component->blocksPerMcu; ++k) {
          const int32_t length = voskel_skipDataUnit(component->reader, component);
          // Low byte first, as the sequential decoder records its tags: a length of 300 becomes
          // 0x2C, 0x01.
          lengths.insert(lengths.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)});
        }
      }
    }
    return lengths;
  }

  // The order of these members matters: `created` is initialized by the call that reads `input`
  // and fills `decoder`, so both must exist before it. Destruction runs the other way, the decoder
  // before its stream.
  Input input;
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
  ZOLERROR created;
  ZOLJPEG_HEADER* header = nullptr;
};

/// Takes over a block that the library has handed out.
inline Bytes takeBytes(const UTIL_BUFFER& buffer) {
  // Copied before the block is freed; the caller's buffer points to nothing usable afterwards.
  const Bytes bytes(buffer.data, buffer.data + buffer.size);
  oslmem_free(buffer.data);
  return bytes;
}

// Borrows the bytes: they must outlive the buffer and not be resized while it is in use.
inline UTIL_BUFFER bufferOf(Bytes& bytes) { return {static_cast<uint32_t>(bytes.size()), bytes.data()}; }

struct CompressedIndex {
  // The tags come by value because a buffer needs bytes that can be written to.
  CompressedIndex(const Bytes& file, Bytes tags, uint32_t threshold) {
    const UTIL_BUFFER tagBuffer = bufferOf(tags);
    UTIL_BUFFER index{};
    result =
        voskel_compressKorvexIndex(Input(file).stream(), &tagBuffer, threshold, &index, &checkValue, &size, &adler);
    bytes = takeBytes(index);
  }

  /// Prepares a decoder with it.
  ZOLERROR prepare(const Decoding& decoding) {
    const UTIL_BUFFER buffer = bufferOf(bytes);
    // The index must be set before the preparation, which is what uses it.
    voskel_setCompressedIndex(decoding.get(), &buffer, checkValue);
    return voskel_prepareDecoder(decoding.get(), nullptr);
  }

  ZOLERROR result;
  Bytes bytes;
  uint32_t checkValue = 0;
  UTIL_SIZE size{};
  uint32_t adler = 0;
};

/// Every rectangle, in any order, must be the crop of the whole picture at its scale.
inline void expectRegionsAreCrops(const Bytes& file) {
  Random random;
  // The reference prefetches and the other decoder does not, so equality also shows that
  // prefetching changes no pixel.
  const Decoding reference(file, true);
  const Decoding decoding(file);
  for (const int scale : {1, 2, 4, 8, 16, 48}) {
    // Drawn once for each scale and given to both, or the pictures would differ by their chroma.
    const uint32_t subsampling = random.between(0, 1);
    EXPECT_OK(voskel_setSubsamplingMode(reference.get(), subsampling));
    EXPECT_OK(voskel_setSubsamplingMode(decoding.get(), subsampling));
    const Picture whole = reference.whole(scale);
    for (int round = 0; round < 12; ++round) {
      // Rounds 1, 5 and 9 change the cache size, so the cache also changes between regions already
      // served.
      if (round % 4 == 1) {
        EXPECT_OK(voskel_setCacheSize(decoding.get(), random.between(0, 40), scale));
      }
      // The corner is drawn first and the size from what is left, so a rectangle is never empty
      // and never leaves the picture: at x = 90 of 100 the width is 1 to 10.
      UTIL_RECT rect{random.between(0, whole.width - 1), random.between(0, whole.height - 1)};
      rect.width = random.between(1, whole.width - rect.x);
      rect.height = random.between(1, whole.height - rect.y);
      ASSERT_EQ(decoding.region(rect, scale), whole.crop(rect)) << "scale " << scale << ", round " << round;
    }
  }
}

}  // namespace fotoquel::test
