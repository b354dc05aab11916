// The codec objects, with tables of a caller's own.
#include "tests/codec/decoding.h"

namespace fotoquel::test {
namespace {

// Stands in for a slot of any signature that returns ZOLERROR: assigning it to a slot deduces
// Arguments from the slot's type, so the arguments are taken and dropped.
template <class... Arguments>
ZOLERROR succeed(Arguments...) {
  return ZOLERR_OK;
}

// Fills the destroy slots. It may do nothing because the contexts in these tests own nothing.
template <class Object>
void ignore(Object*) {}

TEST(CodecObjects, TablesNeedTheirMandatorySlotsOnly) {
  OwnedDecoder decoder;
  QXDECODER_INTERFACE decoderTable{.destroy = ignore, .parseHeader = succeed};
  // getImageSize is still null here, and that alone separates this refused table from the one
  // accepted below.
  EXPECT_EQ(qxdecoder_create(&decoderTable, 0, decoder.receive()), ZOLERR_MISSING_SLOT);
  decoderTable.getImageSize = succeed;
  // Adding even one byte to SIZE_MAX wraps around, so a size this large has to fail instead of
  // ending in a small allocation.
  EXPECT_EQ(qxdecoder_create(&decoderTable, SIZE_MAX, decoder.receive()), ZOLERR_NO_MEMORY);
  ASSERT_OK(qxdecoder_create(&decoderTable, 0, decoder.receive()));
  EXPECT_EQ(qxdecoder_context(decoder.get()), nullptr);
  OwnedRegionDecoder regions;
  // An optional slot left null is no obstacle to creating the object; it shows only when the call
  // that needs it is made.
  EXPECT_EQ(qxdecoder_getRegionDec(decoder.get(), regions.receive()), ZOLERR_NOT_SUPPORTED);

  QXREGIONDEC_INTERFACE regionTable{.destroy = ignore, .decodeRegion = succeed};
  // The table still lacks isColorModeSupported. The code expected is BAD_ARGUMENT, where decoder
  // and encoder tables with a gap give MISSING_SLOT.
  EXPECT_EQ(qxregiondec_create(&regionTable, 1, 1, 0, regions.receive()), ZOLERR_BAD_ARGUMENT);
  regionTable.isColorModeSupported = succeed;
  ASSERT_OK(qxregiondec_create(&regionTable, 1, 1, 1, regions.receive()));
  // The context has to suit any ordinary type that a caller may store in it, hence the strictest
  // fundamental alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(qxregiondec_context(regions.get())) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(qxregiondec_prepare(regions.get(), nullptr), ZOLERR_NOT_SUPPORTED);

  OwnedEncoder encoder;
  const QXENCODER_INTERFACE encoderTable{.destroy = ignore, .beginEncoding = succeed, .encodeTile = succeed};
  EXPECT_EQ(qxencoder_create(&encoderTable, 0, encoder.receive()), ZOLERR_MISSING_SLOT);

  const QXIMAGEPROPERTY property{};
  QXIMAGEPROPERTY_JPEG jpeg;
  EXPECT_EQ(qximageproperty_getJpegProperties(&property, &jpeg), ZOLERR_NOT_SUPPORTED);
}

TEST(CodecObjects, RegionArgumentsAreChecked) {
  // A WBMP of 2 by 1 pixels: two zero header bytes, the width, the height and one byte for the
  // row.
  Decoding decoding(ORBA_IMAGEFORMAT_WBMP, Bytes{0, 0, 2, 1, 0});
  ASSERT_OK(decoding.open());
  // 32 bytes, well above the 8 that a 2 by 1 target takes, so that the shifted and widened targets
  // stay inside the buffer too.
  Picture picture{4, 2};
  // The defaults form a valid call, and each row after the first spoils one argument.
  const struct {
    UTIL_RECT rect = {0, 0, 2, 1};
    uint32_t scale = 1;
    UTIL_COLORMODE mode = UTIL_COLORMODE_RGBA8888;
    // Two pixels of 4 bytes fill a scanline of 8. A scanline of 4 is too short, 10 is no multiple
    // of a pixel, and an offset of 2 puts the pixels off their 4-byte alignment.
    uint32_t scanline = 8, offset = 0;
    ZOLERROR result = ZOLERR_BAD_ARGUMENT;
  } kCases[] = {{.result = ZOLERR_OK},
                {.rect = {-1, 0, 2, 1}},
                {.rect = {0, 0, 2, 0}},
                {.rect = {0, 0, 2, 2}},
                {.scale = 3},
                {.scale = 256},
                {.mode = UTIL_COLORMODE_RGB888},
                {.mode = UTIL_COLORMODE_YUV422P, .result = ZOLERR_BAD_COLORMODE},
                {.scanline = 4},
                {.scanline = 10},
                {.offset = 2}};
  for (const auto& c : kCases) {
    QXBITMAP target{c.mode, 2, 1, {{c.scanline, picture.bytes.data() + c.offset}}};
    // The pointer difference prints the index of the failing row.
    EXPECT_EQ(qxregiondec_decodeRegion(decoding.regions.get(), &c.rect, c.scale, &target), c.result) << &c - kCases;
  }
}

TEST(CodecObjects, OnlyTilesAtTheEdgesAreFreeInShape) {
  // The image is 100 by 100. The 4 by 4 tile at 96 ends at 100 both ways and passes, while 16 by 8
  // at the origin ends inside and fails. The tile at 80 also ends at 100, but its 20 rows are
  // refused: touching an edge does not lift every limit.
  const std::pair<UTIL_RECT, int> kCases[] = {{{0, 0, 16, 16}, 1},  {{0, 0, 20, 16}, 0},  {{96, 96, 4, 4}, 1},
                                              {{0, 0, 16, 8}, 0},   {{0, 80, 16, 20}, 0}, {{100, 0, 16, 16}, 0},
                                              {{0, -16, 16, 16}, 0}};
  for (const auto& [rect, valid] : kCases) {
    EXPECT_EQ(qxencoder_isValidTileSpec(&gDefaultTileSpec, rect.x, rect.y, rect.width, rect.height,
                                        UTIL_COLORMODE_AYUV4444, 100, 100),
              valid);
  }
}

TEST(CodecObjects, ImagesAreCutIntoTheNegotiatedTiles) {
  // Width, height, and where each plane starts in the image.
  using Tile = std::array<ptrdiff_t, 5>;
  const Output unused;
  struct Recorder {
    std::vector<Tile> tiles;
    OwnedImage image;
    OwnedEncoder jpeg;  ///< To take the sampling.
  } recorder;
  auto& [tiles, image, jpeg] = recorder;
  // The context holds one pointer to the recorder. Being static, this helper needs no capture, and
  // only lambdas without captures convert to the function pointers of the table.
  static constexpr auto of = [](QXENCODER* self) { return *static_cast<Recorder**>(qxencoder_context(self)); };
  const QXENCODER_INTERFACE table{
      ignore,
      [](QXENCODER*, int32_t, int32_t, QXENCODER_TILESPEC* spec) -> ZOLERROR {
        *spec = {32, 16, 16, 16, 16, 16, UTIL_COLORMODE_YUV420P};
        return ZOLERR_OK;
      },
      succeed,
      [](QXENCODER* self, const QXBITMAP* tile) -> ZOLERROR {
        // Offsets from the start of the image's buffer show that tiles point into the image and
        // are not copies.
        const auto start = [&](int plane) { return tile->planes[plane].data - of(self)->image->buffer->data; };
        of(self)->tiles.push_back({tile->width, tile->height, start(0), start(1), start(2)});
        return ZOLERR_OK;
      },
      succeed,
      [](QXENCODER* self, QXINTERFACEID id, void** answer) {
        return qxencoder_interfaceContext(of(self)->jpeg.get(), id, answer);
      }};
  OwnedEncoder encoder;
  ASSERT_OK(qxvoskel_createEncoder(unused.stream(), jpeg.receive()));
  // The context is only reserved here; the pointer has to be stored in it before encodeImage runs
  // the slots that read it.
  ASSERT_OK(qxencoder_create(&table, sizeof(Recorder*), encoder.receive()));
  *static_cast<Recorder**>(qxencoder_context(encoder.get())) = &recorder;
  // Odd sides make the chroma planes round up: 41 by 19 has chroma of 21 by 10.
  ASSERT_OK(util_createImage(nullptr, 41, 19, 0, UTIL_COLORMODE_YUV420P, image.receive()));
  EXPECT_OK(qxencoder_encodeImage(encoder.get(), image.get()));
  constexpr int kU = 41 * 19, kV = kU + 21 * 10, kLuma = 41 * 16, kChroma = 21 * 8;
  // Tiles come row by row, with 41 split into 32 + 9 and 19 into 16 + 3. A step of 32 luma bytes
  // is one of 16 in each chroma plane.
  EXPECT_EQ(tiles, (std::vector<Tile>{{32, 16, 0, kU, kV},
                                      {9, 16, 32, kU + 16, kV + 16},
                                      {32, 3, kLuma, kU + kChroma, kV + kChroma},
                                      {9, 3, kLuma + 32, kU + kChroma + 16, kV + kChroma + 16}}));
  // The encoder negotiated YUV420P, so an image in another mode is refused and not converted.
  ASSERT_OK(util_createImage(nullptr, 4, 4, 0, UTIL_COLORMODE_ARGB8888, image.receive()));
  EXPECT_EQ(qxencoder_encodeImage(encoder.get(), image.get()), ZOLERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace fotoquel::test
