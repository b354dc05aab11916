/*
 * Holds the encoder and the random-access decoder against libjpeg, and the random-access decoder
 * against the sequential ones. The files come from encodeWithLibjpeg, from the encoder under test
 * or from a corpus, and a Decoding turns them into pictures, regions, block tags or error codes.
 * Where two decoders reach pixels by different arithmetic a small difference is allowed; where one
 * decoder reads the same coefficients in another coding, the pictures must be equal. Decoders are
 * prepared in one call, or by a start call and then steps until the code is no longer ZOLERR_OK.
 * The corpus tests are skipped when there is no corpus.
 */
#include "tests/jpeg/sequential_run.h"
#include "tests/jpeg/voskel_support.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"
#include "tests/support/magick_peer.h"

namespace fotoquel::test {
namespace {

// Decoded pictures hold A, Y, U, V in this order, so channel 0 is alpha and luma follows it.
constexpr int kLuma = 1;

// Takes bytes in the order A, R, G, B and weighs them as BT.601 does; the 0.5 turns the cast's
// truncation into rounding. Pure green gives 0.587 * 255 + 0.5 = 150.185, hence 150. The weights
// add up to 1, so white stays at 255 and the cast cannot overflow.
Bytes lumaOf(const Picture& argb) {
  Bytes luma;
  for (size_t i = 0; i < argb.bytes.size(); i += 4) {
    luma.push_back(
        static_cast<uint8_t>(0.299 * argb.bytes[i + 1] + 0.587 * argb.bytes[i + 2] + 0.114 * argb.bytes[i + 3] + 0.5));
  }
  return luma;
}

// Both files are decoded by libjpeg, so that a difference in the pictures comes from the encoders
// and not from a decoder. A failed ASSERT leaves this function but not the caller's loop, which
// goes on to the next spacing.
void expectToEncodeLikeLibjpeg(const Picture& picture, ORBA_COLORSPACING spacing) {
  SCOPED_TRACE(spacing);
  const Bytes ours = encode(picture, spacing);
  const Bytes theirs = encodeWithLibjpeg(picture, {spacing});
  const PeerDecoding read = decodeWithLibjpeg(ours);
  const Picture theirPicture = decodeWithLibjpeg(theirs).picture;
  // The comparisons below go byte by byte over both pictures, so a size that differs must end the
  // check here.
  ASSERT_EQ(read.picture.bytes.size(), picture.bytes.size());
  EXPECT_EQ(read.warnings, 0);
  EXPECT_NEAR(ours.size(), theirs.size(), 0.03 * theirs.size());
  // The source is ARGB and the decoded pictures are AYUV; luma is what can be compared with the
  // source without chroma subsampling counting as a loss.
  const Bytes luma = lumaOf(picture);
  EXPECT_NEAR(psnr(read.picture.channel(kLuma).bytes, luma), psnr(theirPicture.channel(kLuma).bytes, luma), 0.3);
  // Chroma is compared between the two decoded files, since both have lost the same resolution to
  // the subsampling.
  EXPECT_GT(psnr(read.picture.bytes, theirPicture.bytes), 40);
}

// Both sides are one short of a multiple of 16 (320 and 240), so the last MCUs of rows and columns
// are partly filled.
TEST(EncoderAndLibjpeg, AgreeInSizeAndQuality) {
  for (const ORBA_COLORSPACING spacing : kSpacings) expectToEncodeLikeLibjpeg(scene(319, 239), spacing);
}

TEST(EncoderAndLibjpeg, AgreeOnPhotographs) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : corpusFiles("photos", ".png")) {
    SCOPED_TRACE(path);
    const Picture photograph = readWithMagick(path);
    // The first four of kSpacings are 4:2:0, 4:2:2, 4:4:4 and 4:0:0; the order of that table
    // decides what runs here.
    for (const ORBA_COLORSPACING spacing : std::span(kSpacings).first(4))
      expectToEncodeLikeLibjpeg(photograph, spacing);
  }
}

// Each pair of hexadecimal digits is a component's horizontal and vertical sampling factor:
// 0x221111 has 2 x 2 luma blocks to one of each chroma. In 0x112221 the chroma components have
// more blocks in an MCU than the luma.
TEST(RandomAccessAndLibjpeg, AgreeOnEverySamplingAndCoding) {
  const Picture picture = scene(301, 187);
  for (const ORBA_COLORSPACING spacing :
       {0x221111, 0x211111, 0x111111, 0x110000, 0x121111, 0x411111, 0x141111, 0x112221}) {
    SCOPED_TRACE(spacing);
    const Bytes plain = encodeWithLibjpeg(picture, {spacing, 97});
    const Decoding reference(plain);
    // The tolerance is for the inverse transform and upsampling of two libraries. It is granted
    // once, to the plain file; the other codings are then measured against this reference without
    // tolerance.
    EXPECT_LE(maxDifference(reference.whole().bytes, decodeWithLibjpeg(plain).picture.bytes), 4);

    // The same coefficients: with restarts, with tables of their own, and in progressive scans.
    for (const JpegOptions& options : {JpegOptions{spacing, 97, 1}, JpegOptions{spacing, 97, 7, false, true},
                                       JpegOptions{spacing, 97, 0, true}, JpegOptions{spacing, 97, 5, true}}) {
      const Decoding decoding(encodeWithLibjpeg(picture, options));
      for (const int scale : {1, 2, 4, 8, 32}) EXPECT_EQ(decoding.whole(scale), reference.whole(scale)) << scale;
    }
  }
}

// The estimate is read before the start, as a caller that shows progress would need it.
TEST(RandomAccessAndLibjpeg, PreparationTakesAboutTheStepsItEstimates) {
  // A caller's progress must not reach its end long before the preparation does.
  const struct {
    UTIL_SIZE size;
    JpegOptions options;
  } cases[] = {
      {{768, 512}, {.progressive = true}},
      {{100, 70}, {.progressive = true}},
      {{1001, 37}, {.spacing = ORBA_COLORSPACING_YUV400, .progressive = true}},
      {{37, 1201}, {.spacing = ORBA_COLORSPACING_YUV444, .progressive = true}},
      {{768, 512}, {}},
      {{512, 512}, {.spacing = ORBA_COLORSPACING_YUV444, .restartInterval = 7}},
      {{513, 512}, {.spacing = ORBA_COLORSPACING_YUV444}},
      {{40, 40}, {}},
  };
  // The sizes include long thin pictures and one of 513 columns, which at 4:4:4 needs 65 MCUs a
  // row where 512 needs 64.
  for (const auto& [size, options] : cases) {
    const Decoding decoding(encodeWithLibjpeg(scene(size.width, size.height), options));
    const uint32_t estimate = voskel_getPrepareDecoderIterCount(decoding.get());
    ASSERT_OK(voskel_startPrepareDecoder(decoding.get()));
    // Counts from 1 because the last call, whose code ends the loop, is a step too.
    uint32_t steps = 1;
    while (voskel_iterPrepareDecoder(decoding.get(), nullptr) == ZOLERR_OK) ++steps;
    // The loop ends on an error as well as at the end; this tells the two apart.
    ASSERT_TRUE(voskel_isDecoderPrepared(decoding.get()));
    // The margin is a tenth of the steps, so below ten steps it is less than one and the estimate
    // must be exact.
    EXPECT_NEAR(estimate, steps, steps / 10.0) << size.width << " x " << size.height << ", " << options.progressive;
  }
}

TEST(RandomAccessAndLibjpeg, SampledScalesShowTheBlocksUnderTheirPixels) {
  // A pixel of a component at 1/s shows the mean of the block that holds the first picture pixel of its sample, as
  // libjpeg's coefficients give it. An MCU's samples keep their layout, so a chroma sample serves as many pixels as
  // the luma has blocks to its one.
  for (const Picture& picture : {scene(629, 397), scene(47, 45)}) {
    for (const ORBA_COLORSPACING spacing :
         {0x111111, 0x211111, 0x221111, 0x121111, 0x411111, 0x421111, 0x141111, 0x241111}) {
      SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height << ", " << spacing);
      const Bytes file = encodeWithLibjpeg(picture, {spacing, 90});
      const std::vector<PeerCoefficients> components = readCoefficientsWithLibjpeg(file);
      ASSERT_EQ(components.size(), 3u);
      const Decoding decoding(file);
      // The luma's factors are the top two digits. The chroma factors are all 1 here, so these are
      // also the chroma's subsampling: 0x421111 gives 4 x 2.
      const UTIL_SIZE mcu{static_cast<int32_t>(spacing >> 20), static_cast<int32_t>(spacing >> 16 & 15)};
      for (const int scale : {8, 16, 32, 48, 64, 128}) {
        const Picture scaled = decoding.whole(scale);
        for (int c = 0; c < 3; ++c) {
          const PeerCoefficients& blocks = components[c];
          // Chroma samples are shared by a group of mcu.width by mcu.height output pixels at every
          // scale tested; a luma sample serves one.
          const UTIL_SIZE span = c == 0 ? UTIL_SIZE{1, 1} : mcu;
          for (int y = 0; y < scaled.height; ++y) {
            for (int x = 0; x < scaled.width; ++x) {
              // Goes back to the first pixel of the group, on to its place in the full picture,
              // and from there to the block. With 0x211111 at scale 16, x = 5 goes to 4, then to
              // picture column 64, and a chroma block spans 16 columns, so it is block 4.
              const int column = roundDown(x, span.width) * scale / (8 * span.width);
              const int row = roundDown(y, span.height) * scale / (8 * span.height);
              const int dc = blocks.blocks[row * blocks.blocksPerRow + column][0];
              // A dequantized DC is eight times the block's mean less 128. The 1028 is 8 * 128 for
              // that level shift and 4 to round: a quantizer of 3 and a DC of 10 give (30 + 1028)
              // >> 3 = 132. Strong blocks pass the ends of the range, hence the clamp. Channel c +
              // 1 skips alpha.
              ASSERT_EQ(scaled.at(x, y, c + 1), clampToByte((blocks.quantization[0] * dc + 1028) >> 3))
                  << "scale " << scale << ", component " << c << " at " << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST(RandomAccessAndLibjpeg, ReducedScalesAreTheSequentialDecodersAndAnEighthIsExact) {
  for (const ORBA_COLORSPACING spacing : kSpacings) {
    const Bytes file = encodeWithLibjpeg(scene(131, 77), {spacing, 75});
    const Decoding decoding(file);
    for (const int scale : {2, 4}) EXPECT_EQ(decoding.whole(scale), sequentialPicture(file, scale));
    const PeerCoefficients luma = readCoefficientsWithLibjpeg(file).at(0);
    const Picture eighth = decoding.whole(8);
    // Counts pixels in row order. The picture is 17 pixels wide at this scale, so i = 20 is row 1,
    // column 3; the blocks are stepped by their own row length, which need not be 17.
    for (int i = 0; i < eighth.width * eighth.height; ++i) {
      const int dc = luma.blocks[i / eighth.width * luma.blocksPerRow + i % eighth.width][0];
      ASSERT_EQ(eighth.bytes[4 * i + kLuma], clampToByte((luma.quantization[0] * dc + 1028) >> 3));
    }
  }
}

TEST(RandomAccessAndLibjpeg, RegionsOfProgressiveAndRestartedFilesAreCrops) {
  for (const bool progressive : {false, true}) {
    expectRegionsAreCrops(encodeWithLibjpeg(noise(211, 149), {ORBA_COLORSPACING_YUV420, 100, 3, progressive}));
  }
}

TEST(RandomAccessAndLibjpeg, RgbFilesReachEveryTarget) {
  for (const ORBA_COLORSPACING spacing : {ORBA_COLORSPACING_YUV444, ORBA_COLORSPACING_YUV420}) {
    const Bytes file = encodeWithLibjpeg(scene(50, 40), {.spacing = spacing, .rgb = true});
    const Decoding decoding(file);
    const Picture argb = decoding.whole(1, UTIL_COLORMODE_ARGB8888);
    // BGRA and RGBA below are checked against this picture without tolerance, as they differ from
    // it just in the order of the bytes.
    EXPECT_LE(maxDifference(argb.bytes, decodeWithLibjpeg(file, UTIL_COLORMODE_ARGB8888).picture.bytes), 4);
    EXPECT_EQ(decoding.whole(1, UTIL_COLORMODE_BGRA8888).channel(0), argb.channel(3));
    EXPECT_EQ(decoding.whole(1, UTIL_COLORMODE_RGBA8888).channel(0), argb.channel(1));
    EXPECT_LE(maxDifference(decoding.whole().channel(kLuma).bytes, lumaOf(argb)), 1);
  }
}

TEST(RandomAccessAndLibjpeg, TheSequentialDecodersTagsIndexAFileWithRestartsAndFillBytes) {
  Bytes file = encodeWithLibjpeg(scene(320, 240), {ORBA_COLORSPACING_YUV422, 95, 4});
  const Picture expected = Decoding(file).whole();
  // JPEG lets a marker be preceded by any number of fill bytes. The expected picture was taken
  // before they went in, so they must change nothing.
  file.insert(file.begin() + findMarker(file, kRst0 + 1), 3, kMarkerPrefix);

  Input input(file);
  Gatherer gatherer(8);
  // The owners are destroyed in reverse order: the sequential decoder first, then the context it
  // was created from, then the stream.
  OwnedBaseline context;
  OwnedSeqDec sequential;
  ZOLJPEG_HEADER* header = nullptr;
  ZOLSEQDEC_JPEGSETTINGS* settings = nullptr;
  ASSERT_OK(seqdec_jpeg_baseline_create(input.stream(), nullptr, context.receive()));
  seqdec_jpeg_baseline_getHeader(context.get(), &header);
  ASSERT_OK(zolseqdec_jpegCreate(&gatherer.owner, context.get(), header, 1, 0, sequential.receive()));
  ASSERT_OK(zolseqdec_getJpegSettings(sequential.get(), &settings));
  // Recording has to be switched on before the run. The scale of 8 matches the Gatherer's, and the
  // tags must still describe every block of the full file.
  settings->recordTags = 1;
  ASSERT_OK(seqdec_jpeg_baseline_set_scale(context.get(), 8));
  ASSERT_OK(runToEnd(sequential.get()));
  const Bytes tags(settings->recorded.data, settings->recorded.data + settings->recorded.size);

  // One decoder builds its index from the file, one is given the sequential decoder's tags, and
  // one a compressed form of them.
  const Decoding decoded(file), tagged(file), compressed(file);
  EXPECT_TRUE(decoded.tags() == tags);
  ASSERT_OK(voskel_prepareDecoder(tagged.get(), Input(tags).stream()));
  ASSERT_OK(CompressedIndex(file, tags, 60).prepare(compressed));
  for (const Decoding* decoding : {&decoded, &tagged, &compressed}) EXPECT_EQ(decoding->whole(), expected);
}

// A marker in the coded data ends it there, as the end of a file cut there would: the random-access decoder and the
// sequential decoders show what such a file shows, and say that the data ended early. The large file takes many
// windows of the sequential decoder and many segments of the index.
TEST(RandomAccessAndSequentialDecoders, EndTheDataAtAMarkerAsAtTheFilesEnd) {
  constexpr uint8_t kMarkers[] = {0xD9, 0xE1, 0xD3, 0xFF};
  const Picture small = scene(72, 56), large = noise(320, 240);
  struct Case {
    // A reference, so the pictures must outlive the cases; they are declared before the loop for
    // that.
    const Picture& picture;
    JpegOptions options;
  };
  for (const Case& test :
       {Case{small, {}}, Case{small, {.restartInterval = 3}}, Case{large, {.quality = 95}},
        Case{large, {.restartInterval = 7}}, Case{small, {.progressive = true}},
        Case{large, {.spacing = ORBA_COLORSPACING_YUV444, .restartInterval = 5, .progressive = true}}}) {
    const Bytes whole = encodeWithLibjpeg(test.picture, test.options);
    // Tenths 1 to 9 meet each of the four markers at least twice: tenth % 4 runs 1, 2, 3, 0 and
    // round again.
    for (int tenth = 1; tenth < 10; ++tenth) {
      const size_t place = codedDataPlace(whole, tenth / 10.0);
      // Behind a marker other than the end of the image, a progressive file goes on to what the marker heads.
      const uint8_t marker = test.options.progressive ? kMarkers[0] : kMarkers[tenth % std::size(kMarkers)];
      const Bytes marked = withMarkerAt(whole, place, marker);
      const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(place));
      SCOPED_TRACE(testing::Message() << whole.size() << " bytes, restarts every " << test.options.restartInterval
                                      << ", marker " << std::hex << int{marker} << std::dec << " at " << place);
      const Decoding markedDecoding(marked), cutDecoding(cut);
      // Prepared by hand before whole() does it, so that the code of the first preparation can be
      // seen.
      EXPECT_EQ(voskel_prepareDecoder(markedDecoding.get(), nullptr), ZOLERR_ENDED_EARLY);
      EXPECT_EQ(voskel_prepareDecoder(cutDecoding.get(), nullptr), ZOLERR_ENDED_EARLY);
      for (const int scale : {1, 8}) EXPECT_EQ(markedDecoding.whole(scale), cutDecoding.whole(scale)) << scale;
      for (const uint32_t scale : {1u, 4u}) {
        Gatherer fromMarked(scale), fromCut(scale);
        EXPECT_EQ(decodeSequentially(marked, fromMarked), ZOLERR_ENDED_EARLY);
        EXPECT_EQ(decodeSequentially(cut, fromCut), ZOLERR_ENDED_EARLY);
        EXPECT_EQ(fromMarked.picture, fromCut.picture) << scale;
      }
    }
  }
}

TEST(Transcoder, GoesInStepsFromAHeaderOfItsOwn) {
  const Picture picture = scene(100, 70);
  Input input(encodeWithLibjpeg(picture, {.progressive = true}));
  OwnedHeader header;
  ASSERT_OK(parseOwnHeader(input.stream(), ZOLJPEG_OWNER_CALLER, header));
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
  ASSERT_OK(voskel_createDecoder(input.stream(), header.get(), 0, decoder.receive()));
  // Everything after this must work without the caller's header: the decoder may not go back to
  // it.
  header.reset();
  EXPECT_EQ(voskel_setCacheSizeInPixels(decoder.get(), 1000, 1), ZOLERR_FAILED);

  ASSERT_OK(voskel_startPrepareDecoder(decoder.get()));
  int steps = 1;
  while (voskel_iterPrepareDecoder(decoder.get(), nullptr) == ZOLERR_OK) ++steps;
  // The picture is 70 lines high, which in MCUs of 16 lines makes five rows, the last one partial.
  EXPECT_EQ(steps, 10 + 1 + 5) << "ten scans, the end of the image, five MCU rows";
  ASSERT_TRUE(voskel_isDecoderPrepared(decoder.get()));
  EXPECT_OK(voskel_progressiveTranscode(decoder.get()));
  UTIL_BUFFER index{};
  EXPECT_EQ(voskel_getFullIndex(decoder.get(), &index), ZOLERR_NOT_SUPPORTED);

  // With the standard tables, the transcoded blocks are those of the baseline file.
  ASSERT_OK(voskel_seekToMcu(decoder.get(), 0));
  const ZOLJPEG_COMPONENT* luma = voskel_getDecoderComponent(decoder.get(), 0);
  // tags() stores a length as two bytes, low byte first, so its first byte is the low byte of the
  // first luma block's length. The cast brings the length measured here to the same form.
  EXPECT_EQ(static_cast<uint8_t>(voskel_skipDataUnit(luma->reader, luma)),
            Decoding(encodeWithLibjpeg(picture)).tags()[0]);
}

TEST(Transcoder, CutAndDamagedFilesGiveAPictureOrACode) {
  const Bytes file = encodeWithLibjpeg(scene(64, 48), {.progressive = true});
  // A progressive file spreads each part of the picture over many scans, so losing the last
  // quarter costs detail and not the lower rows; that is why 30 dB can be asked for.
  const Bytes cut(file.begin(), file.end() - file.size() / 4);
  const Decoding partial(cut);
  EXPECT_EQ(voskel_prepareDecoder(partial.get(), nullptr), ZOLERR_ENDED_EARLY);
  EXPECT_GT(psnr(partial.whole().bytes, Decoding(file).whole().bytes), 30);

  // The first scan's point transform of 13 makes DC differences that no baseline code holds.
  Bytes huge = file;
  // In a scan of three components this byte follows the marker (2), the length (2), the count (1),
  // the components (6) and the two ends of the spectral band (2). It holds both bit positions, and
  // 13 sets the high one to 0 and the low one to 13, a factor of 8192.
  huge[findMarker(file, kSos) + 13] = 13;
  EXPECT_EQ(voskel_prepareDecoder(Decoding(huge).get(), nullptr), ZOLERR_CORRUPT_DATA);

  Random random;
  const size_t firstScan = findMarker(file, kSos);
  for (int round = 0; round < 200; ++round) {
    Bytes damaged = file;
    // Damage starts at the first scan, so the headers before it stay as they were. The new byte
    // may equal the old one, in which case the file is whole.
    damaged[random.between(firstScan, file.size() - 1)] = static_cast<uint8_t>(random.next());
    const Decoding decoding(damaged);
    const ZOLERROR result = voskel_prepareDecoder(decoding.get(), nullptr);
    ASSERT_EQ(voskel_isDecoderPrepared(decoding.get()), result == ZOLERR_OK || result == ZOLERR_ENDED_EARLY);
    // The picture has no expected value; region() itself expects that a prepared decoder delivers.
    if (voskel_isDecoderPrepared(decoding.get())) decoding.whole();
  }
}

TEST(Transcoder, SurvivesEveryFailedAllocation) {
  Input input(encodeWithLibjpeg(scene(40, 40), {.progressive = true}));
  failEachAllocation([&]() -> ZOLERROR {
    // The stream outlives the runs, and an earlier run leaves it wherever it failed.
    qxstream_seek(input.stream(), 0);
    Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder;
    ZOL_TRY(voskel_createDecoder(input.stream(), nullptr, 0, decoder.receive()));
    return voskel_prepareDecoder(decoder.get(), nullptr);
  });
}

TEST(RandomAccessOnTheCorpus, EqualsSequentialDecoding) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : corpusFiles("jpeg")) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    Gatherer gatherer;
    const ZOLERROR sequential = decodeSequentially(file, gatherer);
    const Decoding decoding(file);
    // Files of four components that the random-access decoder refuses are left out. The refusal is
    // tested first, so libjpeg reads coefficients just for refused files, and a refusal with
    // another number of components still has to match the sequential result below.
    if (decoding.created == ZOLERR_UNSUPPORTED_FORMAT && readCoefficientsWithLibjpeg(file).size() == 4) continue;
    // A file may fail at creation or at preparation; whichever comes first must give the
    // sequential decoder's code.
    ASSERT_EQ(ZOL_FAILED(decoding.created) ? decoding.created : voskel_prepareDecoder(decoding.get(), nullptr),
              sequential);
    if (ZOL_FAILED(sequential)) continue;
    EXPECT_EQ(gatherer.asBanded(decoding.whole()), gatherer.picture);
  }
}

}  // namespace
}  // namespace fotoquel::test
