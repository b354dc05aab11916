/*
 * Renders graphs that begin or end in a codec object and compares the pixels or bytes with what
 * the same codec gives outside a graph. A helper encodes a test picture through a graph, and the
 * bytes then feed two decoders, one used by the graph and a fresh one for the expected picture.
 * The last test swaps the graph's source for a region decoder made of lambdas, whose pixels can be
 * worked out by hand.
 */
#include "codec/framework/handles.h"
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/jpeg/random_access.h"
#include "tests/graph/graph_fixture.h"

namespace fotoquel::test {
namespace {

Bytes encodeInGraph(const Picture& picture, uint32_t modeMask = kAyuv) {
  const Output output;
  OwnedEncoder encoder;
  EXPECT_OK(qxvoskel_createEncoder(output.stream(), encoder.receive()));
  Graph graph(picture);
  graph.add(IPLSinkEncoder_Construct, IPLSINKENCODER_PARAMS{0, 0, modeMask, encoder.get()});
  graph.render();
  return output.bytes();
}

struct Jpeg {
  // Only creates the decoder. whole() does the preparing, so a test can hand a graph an unprepared
  // decoder and see whether the graph prepares it.
  explicit Jpeg(const Bytes& bytes) : input(bytes) {
    EXPECT_OK(voskel_createDecoder(input.stream(), nullptr, 1, decoder.receive()));
  }

  // The size is that of the reduced picture: a 64 by 32 file at scale 2 is asked for as 32 by 16.
  Picture whole(int width, int height, int scale) {
    EXPECT_OK(voskel_prepareDecoder(decoder.get(), nullptr));
    Picture picture{width, height};
    const UTIL_RECT rect{0, 0, width, height};
    const QXBITMAP view = picture.view(kArgb);
    EXPECT_OK(voskel_getRegionScaledClipped(decoder.get(), &rect, scale, &view));
    return picture;
  }

  // Declared before the decoder, so that it exists when the constructor asks for its stream and is
  // destroyed after the decoder.
  Input input;
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
};

TEST(EncoderSink, WritesTheFileThatTheWholeImageGives) {
  // Neither 203 nor 45 is a multiple of 8, so the last coding blocks in both directions are
  // incomplete and their padding has to agree too.
  Picture picture = scene(203, 45);
  UTIL_BUFFER buffer{static_cast<uint32_t>(picture.bytes.size()), picture.bytes.data()};
  const ZOLIMAGE image{&buffer, 203, 45, 203 * 4, kArgb};
  const Output output;
  OwnedEncoder encoder;
  ASSERT_OK(qxvoskel_createEncoder(output.stream(), encoder.receive()));
  ASSERT_OK(qxencoder_encodeImage(encoder.get(), &image));
  EXPECT_EQ(encodeInGraph(picture, kArgb), output.bytes());
}

TEST(JpegSource, DecodesBlocksAtTheEnginesDecimation) {
  const Bytes file = encodeInGraph(scene(320, 192));
  // Both 320 and 192 are multiples of 32, so each reduced size is exact, down to 10 by 6.
  for (const auto& [scale, policy] : {std::pair{1, IPLSRCVOSKELDEC_CACHE_ONE_MCU},
                                      {2, IPLSRCVOSKELDEC_CACHE_VIEWPORT},
                                      {8, IPLSRCVOSKELDEC_CACHE_THREE_ROWS},
                                      {32, IPLSRCVOSKELDEC_CACHE_THREE_ROWS}}) {
    const Jpeg jpeg(file);
    Graph graph;
    MHA_FILTER* source = graph.add(IPLSrcVoskelDec_Construct,
                                   IPLSRCVOSKELDEC_PARAMS{.decoder = jpeg.decoder.get(), .cachePolicy = policy});
    graph.add(IPLFAdjust_Construct);
    EXPECT_EQ(graph.render(320 / scale, 192 / scale), Jpeg(file).whole(320 / scale, 192 / scale, scale)) << scale;
    EXPECT_OK(mha_getSourceRenderResult(source));
  }
}

TEST(JpegSource, UsesTheThumbnailUntilItHasPreparedThePicture) {
  const Bytes file = encodeInGraph(scene(256, 128));
  const Jpeg jpeg(file);
  Jpeg thumbnail(encodeInGraph(scene(64, 32, 2)));
  const Picture small = thumbnail.whole(32, 16, 2);
  Graph graph;
  graph.add(IPLSrcVoskelDec_Construct,
            IPLSRCVOSKELDEC_PARAMS{
                .decoder = jpeg.decoder.get(), .thumbnail = thumbnail.decoder.get(), .cacheKilobytes = 50});
  graph.add(IPLFAdjust_Construct);
  // Half the thumbnail is enough for 32 by 16, so the main decoder stays unprepared. At 128 by 64
  // the thumbnail is too small and the picture gets prepared; from then on it serves the small
  // size as well, at scale 8.
  EXPECT_EQ(graph.render(32, 16), small);
  EXPECT_FALSE(voskel_isDecoderPrepared(jpeg.decoder.get()));
  EXPECT_EQ(graph.render(128, 64), Jpeg(file).whole(128, 64, 2));
  EXPECT_EQ(graph.render(32, 16), Jpeg(file).whole(32, 16, 8));
}

TEST(JpegSource, RendersACutFileAndSaysSo) {
  Bytes file = encodeInGraph(scene(128, 128));
  const Picture whole = Jpeg(file).whole(128, 128, 1);
  // The expected picture is taken before the cut. The file stores rows from the top down, so two
  // thirds of it still hold the first 32 of 128 rows, which are all that is compared.
  file.resize(file.size() * 2 / 3);
  const Jpeg jpeg(file);
  Graph graph;
  MHA_FILTER* source = graph.add(IPLSrcVoskelDec_Construct, IPLSRCVOSKELDEC_PARAMS{jpeg.decoder.get()});
  EXPECT_EQ(graph.render(128, 128).crop({0, 0, 128, 32}), whole.crop({0, 0, 128, 32}));
  EXPECT_EQ(mha_getSourceRenderResult(source), ZOLERR_ENDED_EARLY);
}

/// A partial white picture whose alpha is the column, and whose Cb tells the scale that was asked for.
constexpr QXREGIONDEC_INTERFACE kFadingWhite{
    .destroy = [](QXREGIONDEC*) {},
    .prepare =
        [](QXREGIONDEC*, ZOLITERATOR** iterator, void*) {
          const ZOLITERATOR_ITERATE finish = [](void*, uint32_t*) -> ZOLERROR { return ZOLERR_FINISHED; };
          return zoliterator_create(iterator, finish, nullptr, nullptr, nullptr, nullptr, nullptr);
        },
    .decodeRegion = [](QXREGIONDEC*, const UTIL_RECT* rect, uint32_t scale, QXBITMAP* target) -> ZOLERROR {
      // The rectangle counts reduced pixels, so the column is scaled up again: column 5 at scale 4
      // has alpha 20.
      const Picture part = drawn(rect->width, rect->height, [&](int x, int, int c) {
        return std::array<uint32_t, 4>{(rect->x + x) * scale, 255, scale, 128}[c];
      });
      std::ranges::copy(part.bytes, target->planes[0].data);
      return ZOLERR_OK;
    },
    .getDecodeResult = [](QXREGIONDEC*, ZOLERROR* result) -> ZOLERROR {
      *result = ZOLERR_ENDED_EARLY;
      return ZOLERR_OK;
    },
    .isColorModeSupported = [](QXREGIONDEC*, UTIL_COLORMODE) { return 1; }};

TEST(RegionSource, BlendsOverTheBackgroundAndKeepsTheDecodeResult) {
  OwnedRegionDecoder decoder;
  ASSERT_OK(qxregiondec_create(&kFadingWhite, 256, 40, 0, decoder.receive()));
  Graph graph(noise(1, 1), kAyuv);
  MHA_FILTER* source = graph.make(IPLSrcQXRegionDec_Construct);
  ASSERT_OK(mha_replaceFilter(graph.source, source));
  graph.add(IPLFAdjust_Construct);
  // Without a decoder the parameters are refused.
  EXPECT_EQ(setParams(source, IPLSRCQXREGIONDEC_PARAMS{}), ZOLERR_BAD_ARGUMENT);

  ASSERT_OK(setParams(source, IPLSRCQXREGIONDEC_PARAMS{decoder.get(), 0}));
  EXPECT_EQ(graph.render(64, 10).crop({5, 9, 1, 1}).bytes, (Bytes{20, 255, 4, 128}));
  ASSERT_OK(setParams(source, IPLSRCQXREGIONDEC_PARAMS{decoder.get(), 1}));
  // At scale 1 the Cb is 1. In column 128 it becomes 128 + 128 * (1 - 128) / 255 = 64.25, hence
  // 64, while alpha itself stays 128.
  const Picture& overBlack = graph.render(256, 40);
  EXPECT_EQ(overBlack.crop({0, 0, 1, 1}).bytes, (Bytes{0, 0, 128, 128}));
  // Over black (Y 0, Cb and Cr 128): c = b + a (c - b) / 255, rounded, so that an opaque pixel keeps its value.
  EXPECT_EQ(overBlack.crop({128, 39, 1, 1}).bytes, (Bytes{128, 128, 64, 128}));
  EXPECT_EQ(overBlack.crop({255, 39, 1, 1}).bytes, (Bytes{255, 255, 1, 128}));
  EXPECT_EQ(mha_getSourceRenderResult(source), ZOLERR_ENDED_EARLY);
}

}  // namespace
}  // namespace fotoquel::test
