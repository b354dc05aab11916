// JPEG behind the codec objects, against the JPEG layer's own interface and libjpeg.
#include <algorithm>
#include <bit>
#include <cstring>

#include "fotoquel/fotoquel.h"
#include "tests/codec/decoding.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

// Decodes and encodes generated scenes through the codec objects and compares the results with
// direct calls to the `voskel_` functions and with libjpeg. Two of the helpers take the direct
// road, one for regions and one for a whole encoding; another drives a sequential decoder from
// creation to result. Results of the same library must be equal to the last byte, whereas those of
// libjpeg and the source scene are compared by PSNR. 75 x 53 is a multiple of neither 8 nor 16, so
// the last blocks of rows and columns are only partly filled.
constexpr int kWidth = 75, kHeight = 53;

/// An image over pixels that stay the caller's.
struct ImageView {
  ImageView(Picture& picture, UTIL_COLORMODE mode)
      : buffer{static_cast<uint32_t>(picture.bytes.size()), picture.bytes.data()},
        image{&buffer, picture.width, picture.height, static_cast<uint32_t>(picture.scanline()), mode} {}

  UTIL_BUFFER buffer;
  // Points at the `buffer` beside it, so a copied or moved view would still refer to the buffer of
  // the old one. The picture must outlive the view and must not reallocate its bytes.
  ZOLIMAGE image;
};

// The target has the size of `rect` at every scale; only the content shrinks.
Picture directRegion(const Bytes& file, const UTIL_RECT& rect, uint32_t scale, UTIL_COLORMODE mode) {
  const Input input(file);
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
  EXPECT_OK(voskel_createDecoder(input.stream(), nullptr, 1, decoder.receive()));
  voskel_prepareDecoder(decoder.get(), nullptr);
  Picture picture = untouchedPicture(rect.width, rect.height);
  const QXBITMAP target = picture.view(mode);
  EXPECT_OK(voskel_getRegionScaledClipped(decoder.get(), &rect, scale, &target));
  return picture;
}

// Creates a new sequential decoder on each call, bound to the picture from the start, so one
// `decoder` can serve several calls. Each call also checks that decoding before preparing is
// refused and that the refusal does not spoil the prepare and decode that follow.
ZOLERROR decodeSequentially(QXDECODER* decoder, Picture& picture) {
  ImageView view(picture, UTIL_COLORMODE_AYUV4444);
  OwnedSequentialDecoder sequential;
  ZOL_TRY(qxdecoder_getSeqDec(decoder, &view.image, sequential.receive()));
  EXPECT_EQ(qxseqdec_decode(sequential.get(), nullptr), ZOLERR_WRONG_STATE);
  ZOL_TRY(qxseqdec_prepare(sequential.get()));
  return qxseqdec_decode(sequential.get(), nullptr);
}

class JpegAdapters : public testing::TestWithParam<bool> {
 protected:
  const Bytes file = encodeWithLibjpeg(scene(kWidth, kHeight), {.progressive = GetParam()});
};

INSTANTIATE_TEST_SUITE_P(, JpegAdapters, testing::Bool(),
                         [](const auto& test) { return test.param ? "Progressive" : "Baseline"; });

TEST_P(JpegAdapters, RegionsEqualDirectOnes) {
  Decoding decoding(ORBA_IMAGEFORMAT_JPEG, file);
  for (const int prefetch : {0, 1}) {
    // The second round parses the same object again after it has been prepared and used. The
    // prefetch setting goes between parsing and preparing, and must not change a pixel, since both
    // rounds are held against the same direct decoding.
    ASSERT_OK(decoding.parse());
    EXPECT_OK(qxdecodersettingsprefetch_enable(
        decoding.find<QXDECODERSETTINGS_PREFETCH>(QXDECODERSETTINGS_PREFETCH_IID), prefetch));
    ASSERT_OK(decoding.prepare());
    // A repeated prepare must succeed as well.
    ASSERT_OK(decoding.prepare());
    EXPECT_OK(decoding.decodeResult());
    for (const uint32_t scale : {1, 4, 16}) {
      for (const UTIL_COLORMODE mode : {UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_BGRA8888}) {
        EXPECT_EQ(decoding.region({3, 1, 40, 30}, scale, mode), directRegion(file, {3, 1, 40, 30}, scale, mode));
      }
    }
  }
}

TEST_P(JpegAdapters, SequentialAndRegionDecodersShareTheStream) {
  Decoding decoding(ORBA_IMAGEFORMAT_JPEG, file);
  ASSERT_OK(decoding.open());
  const Picture expected = decodeWithLibjpeg(file).picture;
  // The second round makes the sequential decoder start after a region decoder has used the
  // stream, not only the other way round.
  for (int round = 0; round < 2; ++round) {
    Picture picture{kWidth, kHeight};
    ASSERT_OK(decodeSequentially(decoding.decoder.get(), picture));
    // Two JPEG decoders may round differently, hence a threshold and not equality.
    EXPECT_GT(psnr(picture.bytes, expected.bytes), 45);
    EXPECT_GT(psnr(decoding.whole(1, UTIL_COLORMODE_AYUV4444).bytes, expected.bytes), 45);
  }
}

TEST_P(JpegAdapters, ACutFileStaysUsableAndSaysSo) {
  // Needs an encoded file of more than 200 bytes, as the subtraction is unsigned.
  Decoding decoding(ORBA_IMAGEFORMAT_JPEG, std::span(file).first(file.size() - 200));
  ASSERT_OK(decoding.open());
  EXPECT_EQ(decoding.decodeResult(), ZOLERR_ENDED_EARLY);
  // Relies on `scene` drawing the same top left corner whatever its size. The bound is lower than
  // for whole files because the comparison is with the source, before lossy coding.
  EXPECT_GT(psnr(decoding.region({0, 0, 32, 16}).bytes, scene(32, 16).bytes), 25);
  Picture picture{kWidth, kHeight};
  EXPECT_EQ(decodeSequentially(decoding.decoder.get(), picture), ZOLERR_ENDED_EARLY);
}

TEST_P(JpegAdapters, SurviveEveryFailedAllocation) {
  const Input input(file);
  failEachAllocation([&]() -> ZOLERROR {
    // The stream is shared by all runs of the lambda, so each run first clears what a failed one
    // left behind and goes back to the start.
    qxstream_abort(input.stream());
    qxstream_seek(input.stream(), 0);
    OwnedDecoderFactory factory;
    OwnedDecoder decoder;
    // Declared after the decoder it comes from, so that it is released first, also when `ZOL_TRY`
    // returns early.
    OwnedRegionDecoder regions;
    ZOL_TRY(qxvoskel_createDecoderFactory(factory.receive()));
    ZOL_TRY(qxdecoderfactory_createDecoder(factory.get(), input.stream(), decoder.receive()));
    ZOL_TRY(qxdecoder_parseHeader(decoder.get(), nullptr, nullptr));
    ZOL_TRY(qxdecoder_getRegionDec(decoder.get(), regions.receive()));
    ZOL_TRY(qxregiondec_prepare(regions.get(), nullptr));
    Picture picture{kWidth, kHeight};
    return decodeSequentially(decoder.get(), picture);
  });
}

/// The scale at which a sequential decoder into a target of `target` pixels a side decodes a picture of `source`:
/// the largest power of two, up to twice the whole ratio of the sides, whose floor or ceiling of the source is the
/// target.
uint32_t scaleIntoTarget(int source, int target) {
  const auto ratio = static_cast<unsigned>(std::max(source / target, 1));
  int chosen = 1;
  // Twice the ratio is needed for ceilings: 7 into 1 has ratio 7, whose power of two is 4, yet 1/8
  // also gives (7 + 7) / 8 = 1, so 8 is chosen.
  for (int scale = 1; scale <= 2 * static_cast<int>(std::bit_floor(ratio)); scale *= 2) {
    if (source / scale == target || (source + scale - 1) / scale == target) chosen = scale;
  }
  return static_cast<uint32_t>(chosen);
}

// A target of a picture smaller than a block is the size of that picture at several scales: 1 pixel is 2 x 2 at 1/2,
// 1/4 and 1/8, 4 x 4 at 1/4 and 1/8. The size names one of them, and the target shows the picture at that scale, as
// the random-access road draws it.
TEST(JpegDecoderAdapter, SequentialIntoATargetDrawsTheScaleThatItsSizeNames) {
  for (const int side : {1, 2, 3, 4, 5, 7}) {
    const Bytes file = encodeWithLibjpeg(scene(side, side), {ORBA_COLORSPACING_YUV420, 90});
    Decoding decoding(ORBA_IMAGEFORMAT_JPEG, file);
    ASSERT_OK(decoding.open());
    for (const uint32_t shown : {2, 4, 8}) {
      // `shown` only yields a target size, and the scale named by that size can differ: side 2 at
      // 1/8 gives 1 pixel, for which the scale is 4.
      const int target = (side + static_cast<int>(shown) - 1) / static_cast<int>(shown);
      const uint32_t scale = scaleIntoTarget(side, target);
      SCOPED_TRACE(testing::Message() << side << " x " << side << " into " << target << ": 1/" << scale);
      Picture picture = untouchedPicture(target, target);
      ASSERT_OK(decodeSequentially(decoding.decoder.get(), picture));
      EXPECT_EQ(picture, decoding.whole(scale, UTIL_COLORMODE_AYUV4444));
    }
  }
}

TEST(JpegDecoderAdapter, PropertiesAndFailure) {
  const Bytes file = encodeWithLibjpeg(scene(16, 16));
  for (const ORBA_IMAGEFORMAT format : {ORBA_IMAGEFORMAT_JPEG, ORBA_IMAGEFORMAT_JPS}) {
    Decoding decoding(format, file);
    ASSERT_OK(decoding.parse());
    const size_t liveBlocks = heap.liveBlocks;
    QXIMAGEPROPERTY_JPEG jpeg;
    ASSERT_OK(qximageproperty_getJpegProperties(decoding.find<QXIMAGEPROPERTY>(QXIMAGEPROPERTY_IID), &jpeg));
    // Both rounds read the same bytes, so the flag follows the requested format.
    EXPECT_EQ(jpeg.stereo, format == ORBA_IMAGEFORMAT_JPS);
    qxjpegimageproperties_deinit(&jpeg);
    // A second release must do nothing, and the heap must then be back at its count from before
    // the query.
    qxjpegimageproperties_deinit(&jpeg);
    EXPECT_EQ(heap.liveBlocks, liveBlocks);
  }
  // Twenty bytes of value 1 hold no start-of-image marker.
  Decoding broken(ORBA_IMAGEFORMAT_JPEG, Bytes(20, 1));
  EXPECT_EQ(broken.parse(), ZOLERR_JPEG_NO_SOI);
  UTIL_SIZE size;
  EXPECT_EQ(qxdecoder_getImageSize(broken.decoder.get(), &size), ZOLERR_FAILED);
}

Bytes encodeDirectly(const ZOLIMAGE& image, ORBA_COLORSPACING spacing) {
  const Output output;
  OwnedCrt crt;
  Owned<VOSKEL_ENCODER, voskel_destroyEncoder> encoder;
  QXBITMAP band;
  EXPECT_OK(qxbitmaputil_initFromImage(&image, &band));
  EXPECT_OK(zolcrt_create(crt.receive()));
  EXPECT_OK(voskel_createSwEncoder(output.stream(), encoder.receive()));
  EXPECT_OK(voskel_setEncoderDefaultConfig(encoder.get(), kWidth, kHeight, 90, spacing));
  voskel_setEncoderInputColorMode(encoder.get(), image.colorMode);
  EXPECT_OK(voskel_beginEncoding(crt.get(), encoder.get()));
  const int rows = static_cast<int>(voskel_getEncoderMcuHeight(encoder.get()));
  for (int y = 0; y < kHeight; y += rows) {
    // Starts from the whole image each time, so offsets do not add up. The last strip is shorter:
    // with 16 rows a strip, 53 leaves 5.
    QXBITMAP next = band;
    next.height = std::min(rows, kHeight - y);
    for (uint32_t i = 0; i < qxbitmap_getPlaneCount(&band); ++i) {
      // Planes after the first advance 8 rows per strip: at y = 32 with strips of 16, the first
      // moves 32 rows and the others 16. With strips of 8, all move alike.
      next.planes[i].data += (i == 0 ? y : y / rows * 8) * band.planes[i].scanline;
    }
    EXPECT_OK(voskel_addIPLFilterBlock(crt.get(), encoder.get(), &next));
  }
  EXPECT_OK(voskel_endEncoding(crt.get(), encoder.get()));
  return output.bytes();
}

TEST(JpegEncoderAdapter, WritesWhatTheEncoderDoes) {
  Picture picture = scene(kWidth, kHeight);
  for (const UTIL_COLORMODE mode :
       {UTIL_COLORMODE_ARGB8888, UTIL_COLORMODE_AYUV4444, UTIL_COLORMODE_YUV422P, UTIL_COLORMODE_YUV420P}) {
    const ImageView view(picture, mode);
    const Output output;
    OwnedEncoder encoder;
    ASSERT_OK(qxvoskel_createEncoder(output.stream(), encoder.receive()));
    ASSERT_OK(qxencoder_encodeImage(encoder.get(), &view.image));
    EXPECT_EQ(output.bytes(), encodeDirectly(view.image, mode == UTIL_COLORMODE_YUV422P ? ORBA_COLORSPACING_YUV422
                                                                                        : ORBA_COLORSPACING_YUV420));
    // Once an image has been encoded, the inner encoder can no longer be asked for.
    void* answer = nullptr;
    EXPECT_EQ(qxencoder_interfaceContext(encoder.get(), VOSKEL_ENCODER_IID, &answer), ZOLERR_WRONG_STATE);
  }
}

TEST(JpegEncoderAdapter, ChecksItsTiles) {
  const Output output;
  OwnedEncoder encoder;
  ASSERT_OK(qxvoskel_createEncoder(output.stream(), encoder.receive()));
  QXENCODER_TILESPEC spec{.colorMode = UTIL_COLORMODE_YUV422P};
  ASSERT_OK(qxencoder_negotiateTileSpec(encoder.get(), 40, 32, &spec));
  // Negotiation overwrites the requested colour mode along with everything else.
  EXPECT_EQ(std::memcmp(&spec, &gDefaultTileSpec, sizeof spec), 0);

  const auto send = [&](int width) {
    Picture pixels{width, 16};
    const QXBITMAP tile = pixels.view(UTIL_COLORMODE_AYUV4444);
    return qxencoder_encodeTile(encoder.get(), &tile);
  };
  EXPECT_EQ(send(16), ZOLERR_WRONG_STATE);
  ASSERT_OK(qxencoder_beginEncoding(encoder.get(), 40, 32, &spec));
  // This refusal leaves the encoding usable: 32 and 8 then fill the row of 40, the narrow tile
  // being accepted at its end. A tile of 48 is wider than the image, and after that failure the
  // encoding cannot be ended.
  EXPECT_EQ(send(20), ZOLERR_BAD_ARGUMENT);
  EXPECT_OK(send(32));
  EXPECT_OK(send(8));
  EXPECT_EQ(send(48), ZOLERR_FAILED);
  EXPECT_EQ(qxencoder_endEncoding(encoder.get()), ZOLERR_WRONG_STATE);
}

}  // namespace
}  // namespace fotoquel::test
