// What PNG, GIF, BMP, WBMP and TIFF have in common behind the codec objects.
#include "pixel/color_forms.h"
#include "tests/codec/decoding.h"
#include "tests/codec/files.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

// Neither side is a multiple of 2, 4 or 8, so packed rows end inside a byte and reduced pictures
// end in partial boxes. Both fit in seven bits, which lets the WBMP header store each in a single
// final byte.
constexpr int kWidth = 13, kHeight = 9;

struct Sample {
  const char* name;
  ORBA_IMAGEFORMAT format;
  Bytes file;
  QXIMAGEPROPERTY_STANDARD properties;
  // Zero means that the decoder must report no palette at all.
  size_t paletteBytes = 0;
};

// googletest finds this by argument-dependent lookup, and PrintToStringParamName builds the test
// names from it. Names must therefore be unique and made of letters, digits and underscores.
void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.name; }

// The remainder keeps random bytes valid where they serve as palette indices or filter types, for
// example 0 to 4 for a limit of 5.
Bytes smallValues(size_t count, int limit) {
  Bytes bytes = Random().bytes(count);
  for (uint8_t& byte : bytes) byte %= limit;
  return bytes;
}

// The depth goes into the file's header, while bits is what the decoder should report and also
// sets the length of the data. The two differ for the interlaced palette picture, with 4 and 8.
Sample png(const char* name, uint8_t depth, uint8_t colorType, bool interlaced, UTIL_COLORMODE mode, uint32_t bits,
           const Bytes& tables, size_t paletteBytes = 0) {
  // Any byte below 5 will do as a filter type, and data beyond the picture's are ignored.
  const Bytes data = stored(smallValues(kHeight * (kWidth * bits / 8 + 4), 5));
  // The compressed data are split after 20 bytes, so the decoder has to carry its inflate state
  // across a chunk border.
  return {name,
          ORBA_IMAGEFORMAT_PNG,
          join({pngStart({kWidth, kHeight}, depth, colorType, interlaced), pngChunk("tEXt", Bytes(5)), tables,
                pngChunk("IDAT", {&data[0], &data[20]}), pngChunk("IDAT", {data.begin() + 20, data.end()})}),
          {ORBA_IMAGEFORMAT_PNG, mode, bits, 1, interlaced},
          paletteBytes};
}

Sample bmp(const char* name, const BmpFile& file, UTIL_COLORMODE mode) {
  return {name, ORBA_IMAGEFORMAT_BMP, file.bytes(), {ORBA_IMAGEFORMAT_BMP, mode, file.bitsPerPixel}, file.table.size()};
}

std::vector<Sample> samples() {
  Random random;
  Bytes runs, packBits, zlib = {0x78, 1};
  for (uint8_t y = 0; y < kHeight; ++y) {
    // One row of BMP run-length code: eight pixels of index y, then five literal ones padded to an
    // even six bytes, then the end of the line. That makes 8 + 5 = 13 pixels, with indices below
    // the 16 entries of the table.
    runs = join({runs, {8, y, 0, 5}, smallValues(6, 16), {0, 0}});
    // 0xFD repeats y four times, 0x80 does nothing, and 34 announces 35 literal bytes: 4 + 35 =
    // 39, a row of 13 RGB pixels. The coded row is also 39 bytes long, and the strip offsets of
    // the TIFF file count on that.
    packBits = join({packBits, {0xFD, y, 0x80, 34}, random.bytes(35)});
  }
  BitPacker coded;
  // Opens a final deflate block with the fixed Huffman codes.
  coded.put(1, 1).put(1, 2);
  // Each round gives a literal and a copy of length 6 at distance 1, so seven equal bytes. A row
  // of one filter byte and 13 gray pixels takes two rounds, hence every filter byte is a literal
  // below 5. Eighteen rounds fill the nine rows and two are left over.
  for (const uint8_t literal : smallValues(20, 5)) coded.code(0x30 + literal, 8).code(4, 7).code(0, 5);

  const Bytes indices = smallValues(kWidth * kHeight, 8);
  constexpr UTIL_RECT kAll{0, 0, kWidth, kHeight};
  constexpr UTIL_SIZE kSize{kWidth, kHeight};
  // Two strips of five and four rows, the first directly behind the 8-byte file header.
  // Compression 32773 is PackBits and photometric value 2 is RGB.
  const TiffFile tiff{{{256, {kWidth}},
                       {257, {kHeight}},
                       {258, {8, 8, 8}},
                       {259, {32773}},
                       {262, {2}},
                       {273, {8, 8 + 5 * 39}},
                       {277, {3}},
                       {278, {5}},
                       {279, {5 * 39, 4 * 39}}},
                      packBits};
  // Row sizes follow each format's padding: 13 pixels of 16 bits take 26 bytes, padded to 28 in
  // BMP, and 13 single bits take 2 bytes in WBMP. The WBMP width is written with a leading 0x80, a
  // continuation byte that adds nothing to the 13 after it.
  return {
      png("PngKeyed", 8, 2, false, UTIL_COLORMODE_RGB888, 24, pngChunk("tRNS", Bytes(6))),
      png("PngInterlacedPalette", 4, 3, true, UTIL_COLORMODE_COLOR16, 8,
          join({pngChunk("PLTE", random.bytes(30)), pngChunk("tRNS", {1, 2})}), 30),
      {"PngCoded",
       ORBA_IMAGEFORMAT_PNG,
       join({pngStart(kSize, 8, 0), pngChunk("IDAT", join({zlib, coded.bytes}))}),
       {ORBA_IMAGEFORMAT_PNG, UTIL_COLORMODE_GRAY8, 8}},
      {"GifIndices",
       ORBA_IMAGEFORMAT_GIF,
       gifFile(kSize, {{kAll, indices, 1, 3}}),
       {ORBA_IMAGEFORMAT_GIF, UTIL_COLORMODE_COLOR256, 3, 1},
       768},
      {"GifComposed",
       ORBA_IMAGEFORMAT_GIF,
       gifFile(
           kSize,
           {{kAll, indices, 3, -1, {}, 0, true}, {{1, 1, 2, 1}, {1, 2}, 2, 1, random.bytes(24)}, {{0, 0, 1, 1}, {1}}}),
       {ORBA_IMAGEFORMAT_GIF, UTIL_COLORMODE_COLOR256, 3, 0, 1},
       768},
      bmp("Bmp16", {kSize, 16, random.bytes(28 * kHeight)}, UTIL_COLORMODE_RGB15),
      bmp("BmpRuns", {kSize, 8, join({runs, {0, 1}}), 1, random.bytes(64)}, UTIL_COLORMODE_COLOR256),
      {"Wbmp",
       ORBA_IMAGEFORMAT_WBMP,
       join({{0, 0, 0x80, kWidth, kHeight}, random.bytes(2 * kHeight)}),
       {ORBA_IMAGEFORMAT_WBMP, UTIL_COLORMODE_GRAY1, 1}},
      {"Tiff", ORBA_IMAGEFORMAT_TIFF, tiff.bytes(), {ORBA_IMAGEFORMAT_TIFF, UTIL_COLORMODE_RGB888, 24}},
  };
}

class Adapter : public testing::TestWithParam<Sample> {
 protected:
  // The fill value is global and outlives a test. Resetting it here also covers a test that an
  // ASSERT ends early.
  ~Adapter() override { heap.fill = -1; }

  const ORBA_IMAGEFORMAT format = GetParam().format;
  const Bytes& file = GetParam().file;
};

INSTANTIATE_TEST_SUITE_P(, Adapter, testing::ValuesIn(samples()), testing::PrintToStringParamName());

TEST_P(Adapter, OnlyItsFactoryKnowsIt) {
  const Input input(file);
  // All factories look at the same stream in turn, so a canParse that left it moved would mislead
  // those after it.
  for (const QXDECODER_FORMAT& row : formatToDecoder) {
    OwnedDecoderFactory factory;
    ASSERT_OK(row.createFactory(factory.receive()));
    // Neither yes nor no, so an answer that was never written fails the comparison.
    int isFormat = -1;
    EXPECT_OK(qxdecoderfactory_canParse(factory.get(), input.stream(), &isFormat));
    EXPECT_EQ(isFormat, row.format == format) << row.format;
  }
}

TEST_P(Adapter, TellsItsProperties) {
  Decoding decoding(format, file);
  ASSERT_OK(decoding.parse());
  EXPECT_EQ(std::pair(decoding.size().width, decoding.size().height), std::pair(kWidth, kHeight));
  // The temporary string puts the identifier at another address, so the lookup succeeds only if it
  // compares the text and not the pointer.
  const auto* property = decoding.find<QXIMAGEPROPERTY>(std::string("QXIMAGEPROPERTY_IID").c_str());
  QXIMAGEPROPERTY_STANDARD standard;
  ASSERT_OK(qximageproperty_getStandardProperties(property, &standard));
  using Words = std::array<uint32_t, 5>;
  // Comparing as words covers all fields at once. It compiles only while the structure is exactly
  // 20 bytes, so a new field has to be added to the expectations as well.
  EXPECT_EQ(std::bit_cast<Words>(standard), std::bit_cast<Words>(GetParam().properties));
  // A GIF counts as animated even when it holds a single frame.
  EXPECT_EQ(qximageproperty_isAnimated(property), format == ORBA_IMAGEFORMAT_GIF);
  EXPECT_EQ(qximageproperty_hasPalette(property), GetParam().paletteBytes != 0);
  OwnedBuffer palette;
  qximageproperty_getPalette(property, palette.receive());
  EXPECT_EQ(palette ? palette->size : 0, GetParam().paletteBytes);
}

TEST_P(Adapter, RefusesCallsOutOfOrder) {
  UTIL_SIZE size;
  void* answer = nullptr;
  // Three bytes end inside the header of each sample, so parsing must fail; for WBMP the cut falls
  // in the middle of the width.
  Decoding decoding(format, std::span(file).first(3));
  OwnedDecoderFactory factory;
  ASSERT_OK(createFactory(format, factory.receive()));
  ASSERT_OK(qxdecoderfactory_createDecoder(factory.get(), decoding.stream(), decoding.decoder.receive()));
  QXDECODER* decoder = decoding.decoder.get();
  EXPECT_EQ(qxdecoder_getImageSize(decoder, &size), ZOLERR_HEADER_NOT_PARSED);
  EXPECT_EQ(qxdecoder_getRegionDec(decoder, decoding.regions.receive()), ZOLERR_HEADER_NOT_PARSED);
  EXPECT_EQ(qxdecoder_interfaceContext(decoder, QXIMAGEPROPERTY_IID, &answer), ZOLERR_WRONG_STATE);
  EXPECT_EQ(decoding.parse(), ZOLERR_END_OF_STREAM);
  // The failure sticks: a second attempt reports ZOLERR_FAILED and not the end of the stream
  // again.
  EXPECT_EQ(decoding.parse(), ZOLERR_FAILED);
  EXPECT_EQ(qxdecoder_getImageSize(decoder, &size), ZOLERR_FAILED);
  EXPECT_EQ(qxdecoder_getRegionDec(decoder, decoding.regions.receive()), ZOLERR_WRONG_STATE);

  // Parsed but never prepared, so an unknown interface is now a bad argument, while decoding a
  // region is still a call in the wrong state.
  Decoding unprepared(format, file);
  ASSERT_OK(unprepared.parse());
  EXPECT_EQ(qxdecoder_interfaceContext(unprepared.decoder.get(), VOSKEL_HEADER_IID, &answer), ZOLERR_BAD_ARGUMENT);
  Picture pixel{1, 1};
  QXBITMAP target = pixel.view(UTIL_COLORMODE_ARGB8888);
  const UTIL_RECT rect{0, 0, 1, 1};
  EXPECT_EQ(qxregiondec_decodeRegion(unprepared.regions.get(), &rect, 1, &target), ZOLERR_WRONG_STATE);
}

/// Every `scale`-th pixel, or the mean of each box; untouched beyond the picture.
Picture reduced(const Picture& full, const UTIL_RECT& rect, int scale, bool averaging) {
  Picture part = untouchedPicture(rect.width, rect.height);
  for (int y = 0; y < rect.height && (rect.y + y) * scale < full.height; ++y) {
    for (int x = 0; x < rect.width && (rect.x + x) * scale < full.width; ++x) {
      const int left = (rect.x + x) * scale, top = (rect.y + y) * scale, side = averaging ? scale : 1;
      // Boxes are clipped at the picture's edge and averaged over what is left. At scale 4 the box
      // of x = 3, y = 2 starts at 12, 8 and holds one pixel.
      const Picture box = full.crop({left, top, std::min(side, full.width - left), std::min(side, full.height - top)});
      const int area = box.width * box.height;
      for (int c = 0; c < 4; ++c) {
        // Starting from half the area rounds to nearest: 0, 0, 255, 255 give (2 + 510) / 4 = 128.
        int sum = area / 2;
        for (const uint8_t sample : box.channel(c).bytes) sum += sample;
        part.at(x, y, c) = static_cast<uint8_t>(sum / area);
      }
    }
  }
  return part;
}

template <class Convert>
Picture mapPixels(Picture picture, Convert convert) {
  for (auto pixel = picture.bytes.begin(); pixel != picture.bytes.end(); pixel += 4) {
    const Argb color{pixel[0], pixel[1], pixel[2], pixel[3]};
    // The bit_cast accepts any result of exactly four bytes, so a converter may return a color
    // structure or an array in its output order.
    std::ranges::copy(std::bit_cast<std::array<uint8_t, 4>>(convert(color)), pixel);
  }
  return picture;
}

TEST_P(Adapter, RegionsAreCropsOfTheReducedPicture) {
  Decoding decoding(format, file);
  ASSERT_OK(decoding.open());
  ASSERT_OK(decoding.decodeResult());
  // The reference is the decoder's own full picture, so this test holds regions, scales and color
  // modes to one another and not to known pixels.
  const Picture argb = decoding.whole();
  const Picture ayuv = mapPixels(argb, toAyuv);
  const Picture rgba = mapPixels(argb, [](Argb c) { return std::array{c.r, c.g, c.b, c.a}; });
  const Picture bgra = mapPixels(argb, [](Argb c) { return std::array{c.b, c.g, c.r, c.a}; });
  // WBMP alone is averaged; the other formats take the top left pixel of each box.
  const bool averaging = format == ORBA_IMAGEFORMAT_WBMP;
  for (const int scale : {1, 2, 4, 8, 128}) {
    // In turn: past the right and bottom edges, an inner part, a row near the edge, and one that
    // begins just beyond the picture and must stay untouched.
    for (const UTIL_RECT& rect : {UTIL_RECT{0, 0, 20, 20}, {1, 1, 3, 2}, {3, 2, 11, 1}, {kWidth, 0, 2, 2}}) {
      const auto expected = [&](const Picture& full) { return reduced(full, rect, scale, averaging); };
      EXPECT_EQ(decoding.region(rect, scale), expected(argb));
      EXPECT_EQ(decoding.region(rect, scale, UTIL_COLORMODE_AYUV4444), expected(ayuv));
      // These two come by way of AYUV4444.
      EXPECT_LE(maxDifference(decoding.region(rect, scale, UTIL_COLORMODE_RGBA8888).bytes, expected(rgba).bytes), 2);
      EXPECT_LE(maxDifference(decoding.region(rect, scale, UTIL_COLORMODE_BGRA8888).bytes, expected(bgra).bytes), 2);
    }
  }
  // These coordinates times 128 overflow 32 bits, so the expectation is written out and not taken
  // from reduced(), which multiplies in int.
  EXPECT_EQ(decoding.region({INT32_MAX, INT32_MAX, 2, 2}, 128), untouchedPicture(2, 2));
}

/// A stream that can seek, but makes every lock wait once.
struct HesitatingFile {
  std::span<const uint8_t> bytes;
  uint32_t position = 0, requested = 0, locked = 0;
  bool waited = false;

  static HesitatingFile& of(void* self) { return *static_cast<HesitatingFile*>(self); }

  ZOLERROR lock(const uint8_t** data, uint32_t* length) {
    // Flips on each call: the first lock of a pair delivers nothing and leaves the position alone,
    // the second delivers the bytes.
    waited = !waited;
    // A skip or seek may have gone past the end, and subspan must not start there.
    const auto rest = bytes.subspan(std::min<size_t>(position, bytes.size()));
    *data = rest.data();
    *length = locked = waited ? 0 : std::min(requested, static_cast<uint32_t>(rest.size()));
    // The whole lock is counted as read, and readRelease gives back the unused part: of 10 bytes
    // locked and 4 used, the position returns by 6.
    position += locked;
    return waited ? ZOLERR_NEED_MORE_DATA : locked == requested ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
  }

  OwnedStream open() {
    const QXSTREAM_OPS ops{
        .readRequest = [](void* self, uint32_t size) -> ZOLERROR { return of(self).requested = size, ZOLERR_OK; },
        .readLock = [](void* self, const uint8_t** data, uint32_t* length) { return of(self).lock(data, length); },
        .readRelease = [](void* self, uint32_t used) { of(self).position -= of(self).locked - used; },
        .skip = [](void* self, uint32_t count) -> ZOLERROR { return of(self).position += count, ZOLERR_OK; },
        .seek = [](void* self, uint32_t to) -> ZOLERROR { return of(self).position = to, ZOLERR_OK; },
        .tell = [](void* self, uint32_t* at) -> ZOLERROR { return *at = of(self).position, ZOLERR_OK; },
        .getRemainingChunkSize = [](void*, uint32_t*) -> ZOLERROR { return ZOLERR_OK; }};
    OwnedStream stream;
    // The callbacks reach this object through the pointer given here, so it must stay in place for
    // as long as the stream is in use.
    EXPECT_OK(qxstream_create(&ops, this, stream.receive()));
    return stream;
  }
};

TEST_P(Adapter, ResumesAfterEveryRead) {
  const Outcome expected = decodeFile(format, file);
  // GIF and TIFF need to go back in the stream, which this input does not allow. Their resuming is
  // shown by the seekable stream below.
  if (format != ORBA_IMAGEFORMAT_GIF && format != ORBA_IMAGEFORMAT_TIFF) {
    EXPECT_EQ(decodeFile(format, file, 1), expected);
  } else {
    EXPECT_EQ(decodeFile(format, file, 1).result, ZOLERR_CANNOT_SEEK_BACK);
  }

  HesitatingFile hesitating{file};
  const OwnedStream stream = hesitating.open();
  OwnedDecoderFactory factory;
  // Its own input stays empty, because the decoder put into it reads from the hesitating stream.
  Decoding decoding(format, {});
  ASSERT_OK(createFactory(format, factory.receive()));
  ASSERT_OK(qxdecoderfactory_createDecoder(factory.get(), stream.get(), decoding.decoder.receive()));
  ZOLERROR result;
  while ((result = decoding.parse()) == ZOLERR_NEED_MORE_DATA) continue;
  ASSERT_OK(result);
  while ((result = decoding.prepare()) == ZOLERR_NEED_MORE_DATA) continue;
  ASSERT_OK(result);
  EXPECT_EQ(decoding.whole(), expected.picture);
}

/// Plays the whole file, unless its picture is too large for a test.
Outcome decodeDamaged(ORBA_IMAGEFORMAT format, std::span<const uint8_t> file, int heapFill) {
  // Set before anything is allocated for this decoding, so that new blocks already carry the fill.
  heap.fill = heapFill;
  Decoding decoding(format, file);
  const ZOLERROR parsed = decoding.parse();
  // A damaged header can claim enormous sides, so larger pictures are compared by their parse
  // result alone.
  if (parsed != ZOLERR_OK || sizeProduct(decoding.size().width, decoding.size().height) > 10000) return {parsed};
  uint32_t delay = 0;
  if (format == ORBA_IMAGEFORMAT_GIF) qxgif_setFrame(decoding.find<QXGIF>(GIF_DECODER_IID), 2, &delay);
  const ZOLERROR prepared = decoding.prepare();
  // A picture that ended early still goes on to be compared, since its unfilled part is where
  // leftover memory would show.
  if (prepared != ZOLERR_OK && prepared != ZOLERR_ENDED_EARLY) return {prepared};
  return {decoding.decodeResult(), decoding.whole()};
}

TEST_P(Adapter, DamageNeverShowsTheHeap) {
  const size_t liveBlocks = heap.liveBlocks;
  Random random;
  for (size_t i = 0; i < file.size(); ++i) {
    Bytes changed = file;
    // Flips exactly one bit, so the copy always differs from the file.
    changed[i] ^= 1 << random.between(0, 7);
    for (const std::span<const uint8_t> damaged : {std::span(file).first(i), std::span<const uint8_t>(changed)}) {
      // The two runs differ only in what fresh memory contains, so any difference in result or
      // pixels means that unwritten memory was read.
      ASSERT_EQ(decodeDamaged(format, damaged, 0x00), decodeDamaged(format, damaged, 0xA7)) << i;
    }
  }
  EXPECT_EQ(heap.liveBlocks, liveBlocks);
}

TEST_P(Adapter, SurvivesEveryFailedAllocation) {
  const Input input(file);
  failEachAllocation([&]() -> ZOLERROR {
    // The input is shared by all runs, and an earlier one may have stopped anywhere in it.
    qxstream_seek(input.stream(), 0);
    OwnedDecoderFactory factory;
    OwnedDecoder decoder;
    OwnedRegionDecoder regions;
    // Errors are returned and not asserted, since googletest's fatal assertions need a void
    // function. The owners above release what was made on every way out.
    ZOL_TRY(createFactory(format, factory.receive()));
    ZOL_TRY(qxdecoderfactory_createDecoder(factory.get(), input.stream(), decoder.receive()));
    ZOL_TRY(qxdecoder_parseHeader(decoder.get(), nullptr, nullptr));
    ZOL_TRY(qxdecoder_getRegionDec(decoder.get(), regions.receive()));
    ZOL_TRY(qxregiondec_prepare(regions.get(), nullptr));
    Picture picture{kWidth, kHeight};
    QXBITMAP target = picture.view(UTIL_COLORMODE_BGRA8888);
    const UTIL_RECT rect{0, 0, kWidth, kHeight};
    return qxregiondec_decodeRegion(regions.get(), &rect, 1, &target);
  });
}

}  // namespace
}  // namespace fotoquel::test
