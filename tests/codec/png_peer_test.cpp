// The PNG decoder against libpng and zlib.
#include <png.h>
#include <zlib.h>

#include <filesystem>

#include "tests/codec/decoding.h"
#include "tests/codec/files.h"

namespace fotoquel::test {
namespace {

/// Aborts on a file that libpng refuses.
Picture readWithLibpng(const Bytes& file) {
  // Only the warning handler is replaced. Errors keep libpng's default one, which ends the process
  // because no setjmp point is set.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, const char*) {});
  png_infop info = png_create_info_struct(png);
  const uint8_t* next = file.data();
  // libpng holds the address of `next`, so each call moves the cursor on: exchange returns the old
  // position to copy from and stores the new one.
  png_set_read_fn(png, &next, [](png_structp self, uint8_t* out, size_t count) {
    const uint8_t*& in = *static_cast<const uint8_t**>(png_get_io_ptr(self));
    std::copy_n(std::exchange(in, in + count), count, out);
  });
  // Chunks with a wrong CRC are used all the same, as the decoder is expected to do with the two
  // corpus files whose CRC alone is wrong.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  // These must follow png_read_info, which learns the layout, and precede the reading of rows.
  // Together they turn every layout into 8-bit RGBA: palettes, narrow greys and tRNS are expanded,
  // 16-bit samples keep their high byte, and 255 is added only where there is no alpha yet.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 255, PNG_FILLER_AFTER);

  Picture picture{int(png_get_image_width(png, info)), int(png_get_image_height(png, info))};
  std::vector<uint8_t*> rows(picture.height);
  for (int y = 0; y < picture.height; ++y) rows[y] = &picture.at(0, y);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  // libpng puts alpha last and Picture puts it first, so R, G, B, A becomes A, R, G, B.
  for (auto pixel = picture.bytes.begin(); pixel != picture.bytes.end(); pixel += 4)
    std::rotate(pixel, pixel + 3, pixel + 4);
  return picture;
}

// Makes a whole zlib stream in one call. The data are taken by value because next_in wants a
// pointer that is not const.
Bytes compress(Bytes data, int level = Z_DEFAULT_COMPRESSION, int strategy = Z_DEFAULT_STRATEGY) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS, 8, strategy);
  // Twice the input and 64 bytes leave room for data that grow when packed; deflate returns
  // Z_STREAM_END only if everything fitted.
  Bytes packed(data.size() * 2 + 64);
  stream.next_in = data.data();
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return packed;
}

struct Layout {
  uint8_t colorType, depth, channels;
};

/// Random bytes under random filters are a picture as good as any. Few values make a key match now and then.
Bytes randomPng(Layout layout, UTIL_SIZE size, bool interlaced, Random& random) {
  Bytes rows;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const int width = interlaced ? PNG_PASS_COLS(size.width, pass) : size.width;
    const int height = interlaced ? PNG_PASS_ROWS(size.height, pass) : size.height;
    // A pass without columns has no rows at all, not even filter bytes. An image of 1 by 1 has
    // pixels in the first pass only.
    for (int y = 0; width > 0 && y < height; ++y) {
      const int filter = random.between(0, 4);
      rows.push_back(filter);
      // Rows end on whole bytes: 9 pixels of 1 bit take 2.
      for (const uint8_t byte : random.bytes(divideUp(width * layout.channels * layout.depth, 8))) {
        // Without a filter the bytes are the samples themselves, so 0 and 1 often meet the keys
        // below, which are made of 0 and 1.
        rows.push_back(filter == 0 ? byte & 1 : byte);
      }
    }
  }
  Bytes tables;
  // The palette is full, 3 bytes for each of 2^depth colours, so that no random index falls
  // outside it. The tRNS covers entries 0 and 1 and leaves any others opaque.
  if (layout.colorType == 3)
    tables = join({pngChunk("PLTE", random.bytes(3 << layout.depth)), pngChunk("tRNS", {9, 200})});
  if (layout.colorType == 0) tables = pngChunk("tRNS", big(2, {1}));
  if (layout.colorType == 2) tables = pngChunk("tRNS", big(2, {1, 0, 1}));
  return join({pngStart(size, layout.depth, layout.colorType, interlaced), tables, pngChunk("IDAT", compress(rows, 1)),
               pngChunk("IEND", {})});
}

// At 8200 pixels, four channels of 8 bits make rows of 32800 bytes, just above the 32768 that a
// match can reach back.
TEST(PngAgainstLibpng, EveryLayoutFilterAndSize) {
  constexpr Layout kLayouts[] = {{0, 1, 1}, {0, 2, 1},  {0, 4, 1},  {0, 8, 1}, {0, 16, 1},
                                 {2, 8, 3}, {2, 16, 3}, {3, 1, 1},  {3, 2, 1}, {3, 4, 1},
                                 {3, 8, 1}, {4, 8, 2},  {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
  // The last has rows longer than the window of DEFLATE.
  constexpr UTIL_SIZE kSizes[] = {{1, 1}, {1, 9}, {2, 3}, {5, 4}, {9, 1}, {8, 8}, {67, 33}, {8200, 3}};
  Random random;
  for (const Layout& layout : kLayouts) {
    for (const UTIL_SIZE size : kSizes) {
      for (const bool interlaced : {false, true}) {
        const Bytes file = randomPng(layout, size, interlaced, random);
        // The unary plus prints the uint8_t fields as numbers; without it they would come out as
        // characters.
        EXPECT_EQ(decodeFile(ORBA_IMAGEFORMAT_PNG, file), (Outcome{ZOLERR_OK, readWithLibpng(file)}))
            << +layout.colorType << "/" << +layout.depth << ", width " << size.width << ", Adam7 " << interlaced;
      }
    }
  }
}

TEST(PngAgainstLibpng, Corpus) {
  SKIP_WITHOUT_CORPUS();
  const std::map<std::string, ZOLERROR> damaged = {{"xc1n0g08", ZOLERR_BAD_SIZE}, {"xc9n2c08", ZOLERR_BAD_SIZE},
                                                   {"xd0n2c08", ZOLERR_BAD_SIZE}, {"xd3n2c08", ZOLERR_BAD_SIZE},
                                                   {"xd9n2c08", ZOLERR_BAD_SIZE}, {"xcsn0g01", ZOLERR_OK},
                                                   {"xhdn0g08", ZOLERR_OK}};  // Only a CRC is wrong in these two.
  const std::vector<std::string> paths = corpusFiles("png", ".png");
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    const std::string name = std::filesystem::path(path).stem();
    const Bytes file = readFile(path);
    // A name that starts with x marks a damaged file, which counts as corrupt unless the map gives
    // it another result.
    Outcome expected{name[0] != 'x' ? ZOLERR_OK : damaged.contains(name) ? damaged.at(name) : ZOLERR_CORRUPT_DATA};
    // libpng may be asked only about files expected to decode, since it would abort on the others.
    // For those the expected picture stays empty.
    if (expected.result == ZOLERR_OK) expected.picture = readWithLibpng(file);
    EXPECT_EQ(decodeFile(ORBA_IMAGEFORMAT_PNG, file), expected) << name;
  }
}

TEST(PngAgainstLibpng, TransparencyCountsOnlyWhereTheFormatAllowsIt) {
  const Bytes palette = pngChunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const auto trns = [](const Bytes& data) { return pngChunk("tRNS", data); };
  // Makes a picture of three 8-bit pixels in one row, whose leading 0 is the filter type. Each
  // sample is repeated over all channels of its pixel, so {5, 6, 7} in colour is (5, 5, 5), (6, 6,
  // 6), (7, 7, 7), and a key of three sixes hits the middle one.
  const auto file = [](uint8_t colorType, const Bytes& tables, const Bytes& samples) {
    const uint8_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    Bytes row{0};
    for (int x = 0; x < 3; ++x) row.insert(row.end(), channels, samples[x]);
    return join({pngStart({3, 1}, 8, colorType), tables, pngChunk("IDAT", compress(row)), pngChunk("IEND", {})});
  };
  // The rows state no expected pixels: what a misplaced, repeated or overlong tRNS does is
  // whatever libpng makes of it.
  const struct {
    const char* what;
    Bytes file;
  } kCases[] = {
      {"palette, fewer entries", file(3, join({palette, trns({10, 20})}), {0, 1, 2})},
      {"palette, as many", file(3, join({palette, trns({10, 20, 30})}), {0, 1, 2})},
      {"palette, more", file(3, join({palette, trns({10, 20, 30, 40})}), {0, 1, 2})},
      {"palette, before it", file(3, join({trns({10, 20}), palette}), {0, 1, 2})},
      {"palette, twice", file(3, join({palette, trns({10, 20}), trns({50, 60, 70})}), {0, 1, 2})},
      {"palette, empty", file(3, join({palette, trns({})}), {0, 1, 2})},
      {"grey", file(0, trns({0, 5}), {5, 6, 7})},
      {"grey, too long", file(0, trns({0, 5, 0, 6}), {5, 6, 7})},
      {"grey, twice", file(0, join({trns({0, 5}), trns({0, 6})}), {5, 6, 7})},
      {"colour", file(2, trns({0, 6, 0, 6, 0, 6}), {5, 6, 7})},
      {"colour, too long", file(2, trns({0, 6, 0, 6, 0, 6, 0, 0}), {5, 6, 7})},
      {"grey and alpha", file(4, trns({0, 5}), {5, 6, 7})},
      {"colour and alpha", file(6, trns({0, 5, 0, 5, 0, 5}), {5, 6, 7})},
  };
  for (const auto& [what, bytes] : kCases) {
    EXPECT_EQ(decodeFile(ORBA_IMAGEFORMAT_PNG, bytes), (Outcome{ZOLERR_OK, readWithLibpng(bytes)})) << what;
  }
}

/// Runs of every short period, matches from as far as they may come, and bytes rare enough for the longest codes.
Bytes compressibleBytes(size_t count) {
  Random random;
  // The first match needs something to copy.
  Bytes bytes = random.bytes(20);
  while (bytes.size() < count) {
    // Half of the matches stay within 20 bytes, for short periods; the others may go back 32768,
    // the farthest that DEFLATE allows, or to the start if that is nearer.
    const size_t reach = std::min<size_t>(bytes.size(), random.next() % 2 != 0 ? 20 : 32768);
    const size_t distance = 1 + random.next() % reach;
    // Copying byte by byte lets a match overlap its own output: a distance of 1 repeats the last
    // byte for the whole length.
    for (int i = random.between(0, 300); i > 0; --i) bytes.push_back(bytes[bytes.size() - distance]);
    // The count of trailing zeros is 0 half of the time, 1 a quarter, 2 an eighth. Frequencies
    // that halve like this give the rare values long Huffman codes.
    for (int i = random.between(0, 200); i > 0; --i) bytes.push_back(std::countr_zero(random.next()) * 7);
  }
  bytes.resize(count);
  return bytes;
}

TEST(InflateAgainstZlib, EveryKindOfBlockInChunksOfAnySize) {
  const Picture gray{999, 400, 1, compressibleBytes(999 * 400)};
  // PNG rows under filter 0, 1000 bytes each, so that the inflated bytes are the pixels with
  // nothing else to undo.
  Bytes rows;
  for (int y = 0; y < gray.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), gray.bytes.begin() + y * gray.width, gray.bytes.begin() + (y + 1) * gray.width);
  }
  // Level 0 gives stored blocks, Z_FIXED the fixed codes, Z_HUFFMAN_ONLY no matches and Z_RLE only
  // matches of distance 1. A chunk of 1 puts each byte in an IDAT of its own, while 1 << 20 holds
  // the whole stream in one.
  const struct {
    int level, strategy;
    size_t chunk;
  } kCases[] = {{0, Z_DEFAULT_STRATEGY, 4097}, {1, Z_DEFAULT_STRATEGY, 1 << 20},
                {9, Z_DEFAULT_STRATEGY, 1},    {6, Z_FIXED, 8192},
                {6, Z_HUFFMAN_ONLY, 333},      {6, Z_RLE, 40000}};
  for (const auto& [level, strategy, chunk] : kCases) {
    const Bytes packed = compress(rows, level, strategy);
    // The empty IDAT in front must not be taken for the end of the data. No IEND follows the last
    // one, and the result must still be OK.
    Bytes file = join({pngStart({gray.width, gray.height}, 8, 0), pngChunk("IDAT", {})});
    for (size_t i = 0; i < packed.size(); i += chunk) {
      const Bytes piece = pngChunk("IDAT", {packed.begin() + i, packed.begin() + std::min(i + chunk, packed.size())});
      file.insert(file.end(), piece.begin(), piece.end());
    }
    for (const size_t fed : {0, 777}) {
      const Outcome outcome = decodeFile(ORBA_IMAGEFORMAT_PNG, file, fed);
      ASSERT_OK(outcome.result);
      EXPECT_EQ(outcome.picture.channel(1), gray) << "level " << level << ", strategy " << strategy;
    }
  }
}

TEST(InflateAgainstZlib, CutDataGiveExactlyTheRowsThatZlibRecovers) {
  constexpr int kHeight = 300;
  Bytes rows = compressibleBytes(2 * kHeight);
  // Every row is a filter byte and one pixel. Filter 0 keeps a pixel independent of the row above,
  // so its value can be read straight from `rows`.
  for (int y = 0; y < kHeight; ++y) rows[2 * y] = 0;
  Bytes packed = compress(rows);
  // Starts just past the 2 bytes of the zlib header and stops one short of the full stream. The
  // last few lengths cut only the checksum, so that all rows are there and the result is OK.
  for (size_t length = 3; length < packed.size(); ++length) {
    Bytes recovered(rows.size());
    z_stream stream{packed.data(), static_cast<uInt>(length), 0, recovered.data(), static_cast<uInt>(recovered.size())};
    inflateInit(&stream);
    // Z_SYNC_FLUSH makes zlib hand out all that it can decode from the cut input.
    inflate(&stream, Z_SYNC_FLUSH);
    inflateEnd(&stream);
    Picture expected{1, kHeight, 1};
    // Only whole rows count: 7 bytes recovered are three rows and a filter byte without its pixel.
    // The rows after them stay 0.
    for (size_t y = 0; y < stream.total_out / 2; ++y) expected.bytes[y] = rows[2 * y + 1];

    // The chunk after the cut IDAT holds plenty of bytes, which must not be read as more
    // compressed data.
    const Outcome outcome = decodeFile(
        ORBA_IMAGEFORMAT_PNG, join({pngStart({1, kHeight}, 8, 0), pngChunk("IDAT", {&packed[0], &packed[length]}),
                                    pngChunk("tEXt", Bytes(99, 0x55))}));
    ASSERT_EQ(outcome.result, stream.total_out == rows.size() ? ZOLERR_OK : ZOLERR_ENDED_EARLY) << length;
    ASSERT_EQ(outcome.picture.channel(1), expected) << length;
  }
}

}  // namespace
}  // namespace fotoquel::test
