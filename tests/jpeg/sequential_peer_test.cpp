/*
 * Checks the sequential baseline and progressive JPEG decoders against libjpeg, against the
 * coefficients that libjpeg reads, and against their own output for the same picture coded in
 * other ways. Test files are mostly encoded in memory, decoded into a Gatherer and compared as A,
 * Y, Cb, Cr bytes: exactly where both pictures come from these decoders, usually within a
 * tolerance where libjpeg supplies one. Other tests cut, splice or mutate a file and pin down the
 * error code and the rows that survive. StallingInput and BaselineRun drive the contexts by hand,
 * where a context must be created, wrapped and prepared or positioned before it is run.
 */
#include <cstring>
#include <filesystem>
#include <map>

#include "fotoquel/jpeg/tables.h"
#include "tests/jpeg/sequential_run.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

constexpr uint32_t kScales[] = {1, 2, 4, 8};
constexpr ORBA_COLORSPACING kYuv411 = 0x411111;
// Channel 0 of a gathered picture is alpha, so the luma comes second.
constexpr int kLuma = 1;

// The product starts with size_t{4}, so that it is computed in size_t and not in int.
Picture noise(int width, int height) { return {width, height, 4, Random().bytes(size_t{4} * width * height)}; }

Picture rowsOf(const Picture& picture, int first, int count) { return picture.crop({0, first, picture.width, count}); }

TEST(SequentialJpeg, AgreesWithLibjpeg) {
  // Neither side is a multiple of 8 (131 = 16 * 8 + 3, 77 = 9 * 8 + 5), so the right and bottom
  // edges cut through blocks and MCUs.
  const Picture source = scene(131, 77);
  for (const ORBA_COLORSPACING spacing : {0x110000, 0x120000, 0x410000, 0x111111, 0x211111, 0x121111, 0x221111,
                                          0x411111, 0x421111, 0x112211, 0x222112, 0x212121}) {
    for (const int quality : {10, 75, 100}) {
      for (const bool progressive : {false, true}) {
        SCOPED_TRACE(testing::Message() << std::hex << spacing << std::dec << " at " << quality << ", " << progressive);
        const Bytes file = encodeWithLibjpeg(source, {spacing, quality, 0, progressive});
        const Picture ours = sequentialPicture(file);
        const Picture theirs = decodeWithLibjpeg(file).picture;
        // An assertion, since the comparisons below pair the bytes of two pictures of one size.
        ASSERT_EQ(ours.bytes.size(), theirs.bytes.size());
        // Progressive decoding clamps the DC, which coarse quantisation can take out of range.
        if (!progressive || quality > 10) {
          EXPECT_LE(maxDifference(ours.bytes, theirs.bytes), 2);
        }
        // Also covers the progressive files at quality 10, which the limit on single bytes leaves
        // out.
        EXPECT_GT(psnr(ours.channel(kLuma).bytes, theirs.channel(kLuma).bytes), 48);
      }
    }
  }
}

/// Holds the luma of `file` at 1/4 and 1/8 to their definitions: at 1/8 a block's DC, at 1/4 its DC and first AC
/// terms, from the coefficients that libjpeg reads.
void expectReducedScalesFollowTheirDefinitions(const Bytes& file, bool progressive) {
  const PeerCoefficients luma = readCoefficientsWithLibjpeg(file).at(0);
  const Picture quarter = sequentialPicture(file, 4);
  const Picture eighth = sequentialPicture(file, 8);
  // Both sizes are rounded up: a width of 9 gives 3 at 1/4 and 2 at 1/8, and (3 + 1) / 2 is 2. A
  // failed assertion in here leaves only this helper, and the calling test goes on.
  ASSERT_EQ(eighth.width, (quarter.width + 1) / 2);
  for (int y = 0; y < quarter.height; ++y) {
    for (int x = 0; x < quarter.width; ++x) {
      // At 1/4 a block covers 2 x 2 pixels, so pixel (5, 2) belongs to the block in column 2 of
      // row 1. The terms are dequantised and indexed row by row: 1 is the first horizontal
      // frequency, 8 the first vertical one and 9 their product.
      const auto term = [&](int i) { return luma.blocks[y / 2 * luma.blocksPerRow + x / 2][i] * luma.quantization[i]; };
      // The first cosine is positive over the first half of a block and negative over the second,
      // which gives the sign for the left or right and the upper or lower pixel.
      const int across = x % 2 == 0 ? 1 : -1;
      const int down = y % 2 == 0 ? 1 : -1;
      // Only the progressive decoder adds the diagonal term at 1/4, so the two decoders differ
      // there by design of this check.
      const int detail = across * term(1) + down * term(8) + (progressive ? across * down * term(9) : 0);
      // 1028 is 8 * 128 for the level shift plus 4 for rounding, ahead of the division by 8. A DC
      // term of 84 with no detail gives 1112 >> 3 = 139, which is 128 + 10.5 rounded up.
      ASSERT_EQ(quarter.at(x, y, kLuma), clampToByte((term(0) + 1028 + detail) >> 3)) << x << ", " << y;
      ASSERT_EQ(eighth.at(x / 2, y / 2, kLuma), clampToByte((term(0) + 1028) >> 3)) << x << ", " << y;
    }
  }
}

TEST(SequentialJpeg, ReducedScalesFollowTheirDefinitions) {
  for (const bool progressive : {false, true}) {
    const Bytes file = encodeWithLibjpeg(scene(96, 80), {ORBA_COLORSPACING_YUV420, 70, 0, progressive});
    expectReducedScalesFollowTheirDefinitions(file, progressive);
    // 1/2 has no such simple definition here, so it is only held close to libjpeg's own reduced
    // decoding.
    EXPECT_GT(psnr(sequentialPicture(file, 2).channel(kLuma).bytes,
                   decodeWithLibjpeg(file, UTIL_COLORMODE_AYUV4444, 2).picture.channel(kLuma).bytes),
              35);
  }
}

// Pictures smaller than a block keep the definitions: at 1/8 the block's DC, at 1/4 its DC and first two AC.
TEST(SequentialJpeg, ReducedScalesOfPicturesSmallerThanABlockFollowTheirDefinitions) {
  for (const int side : {1, 2, 3, 4, 5, 7, 9}) {
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(testing::Message() << side << " x " << side << (progressive ? ", progressive" : ""));
      const Bytes file = encodeWithLibjpeg(noise(side, side), {ORBA_COLORSPACING_YUV400, 90, 0, progressive});
      // Rounded up, so that even one pixel leaves a picture: 1 gives 1, 5 gives 2 and 9 gives 3.
      ASSERT_EQ(sequentialPicture(file, 4).width, (side + 3) / 4);
      expectReducedScalesFollowTheirDefinitions(file, progressive);
    }
  }
}

TEST(SequentialJpeg, TheCodingOfTheCoefficientsDoesNotShow) {
  // Noise at quality 100 has MCUs of more than a kilobyte, and a file that takes many windows.
  for (const auto& [source, quality] : {std::pair{scene(150, 140), 85}, std::pair{noise(150, 140), 100}}) {
    for (const ORBA_COLORSPACING spacing : {0x110000, 0x221111, 0x421111}) {
      // The reference is a baseline file without restart markers. The variants carry the same
      // coefficients with restart intervals, other options or progressive scans, so the pictures
      // have to match to the byte.
      const Bytes plain = encodeWithLibjpeg(source, {spacing, quality});
      for (const JpegOptions options : {JpegOptions{spacing, quality, 1},
                                        {spacing, quality, 7, false, true},
                                        {spacing, quality, 0, true},
                                        {spacing, quality, 3, true}}) {
        const TempFile file(encodeWithLibjpeg(source, options));
        for (const uint32_t scale : kScales) {
          // At 1/4 the progressive decoder includes the diagonal term and the baseline decoder
          // does not, so these pictures may differ although the coefficients are the same.
          if (options.progressive && scale == 4) continue;
          OwnedStream stream;
          ASSERT_OK(qxstream_createFileStreamEx(file.path(), OSLFILE_READ, 1500, stream.receive()));
          Gatherer gatherer(scale);
          ASSERT_OK(decodeSequentially(stream.get(), gatherer));
          EXPECT_EQ(gatherer.picture, sequentialPicture(plain, scale)) << options.restartInterval << " at 1/" << scale;
        }
      }
    }
  }
}

TEST(SequentialJpeg, SkipsFillBytesBeforeRestartMarkers) {
  for (const bool progressive : {false, true}) {
    const Bytes plain = encodeWithLibjpeg(scene(64, 48), {ORBA_COLORSPACING_YUV420, 90, 2, progressive});
    for (const size_t count : {1, 2, 30000}) {
      Bytes filled = plain;
      // JPEG lets any number of 0xFF bytes stand before a marker. They go in ahead of the second
      // restart marker, whose own prefix then follows them. The largest count puts a long run
      // between the data and the marker.
      filled.insert(filled.begin() + findMarker(plain, kRst0 + 1), count, kMarkerPrefix);
      EXPECT_EQ(sequentialPicture(filled), sequentialPicture(plain)) << count;
    }
  }
}

TEST(SequentialJpeg, ConvertsRgbAndRefusesMcusTallerThanABand) {
  for (const bool progressive : {false, true}) {
    // The last option stores the components as RGB, so that the decoder has to convert the colours
    // itself.
    const Bytes rgb = encodeWithLibjpeg(scene(40, 40), {ORBA_COLORSPACING_YUV444, 90, 0, progressive, false, true});
    EXPECT_LE(maxDifference(sequentialPicture(rgb).bytes, decodeWithLibjpeg(rgb).picture.bytes), 2);

    const Bytes tall = encodeWithLibjpeg(scene(40, 70), {0x141111, 90, 0, progressive});
    Gatherer full(1), third(3);
    EXPECT_EQ(decodeSequentially(tall, full), ZOLERR_UNSUPPORTED_FORMAT);
    // The same file decodes at full size above, so the scale of 3 alone causes this refusal.
    EXPECT_EQ(decodeSequentially(rgb, third), ZOLERR_BAD_ARGUMENT);
    // Reduced to 1/8 the tall MCUs fit into a band, and the file that was refused at full size
    // decodes.
    EXPECT_EQ(sequentialPicture(tall, 8).channel(kLuma),
              decodeWithLibjpeg(tall, UTIL_COLORMODE_AYUV4444, 8).picture.channel(kLuma));
  }
}

TEST(SequentialJpeg, CorpusAgreesWithLibjpegOrIsRefused) {
  SKIP_WITHOUT_CORPUS();
  const std::map<std::string, ZOLERROR> refused{
      // A baseline scan for each component.
      {"baseline_32x32x8_cmyk.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      {"baseline_32x32x8_rgb.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      {"baseline_32x32x8_ycbcr.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      {"baseline_32x32x8_ycbcr_2x2_1x1_1x1.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      {"baseline_32x32x8_ycbcr_2x2_2x1_1x2.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      {"baseline_32x32x8_ycbcr_quantization.jpg", ZOLERR_JPEG_BAD_SCAN_HEADER},
      // The height comes late, or the Huffman tables never.
      {"baseline_32x32x8_dnl.jpg", ZOLERR_CORRUPT_DATA},
      {"progressive_32x32x8_dnl.jpg", ZOLERR_CORRUPT_DATA},
      {"mjpeg_huffman.jpg", ZOLERR_CORRUPT_DATA},
      // Other codings and precisions.
      {"extended_arithmetic_32x32x8_grayscale.jpg", ZOLERR_BAD_SIZE},
      {"lossless_huffman_32x32x8_grayscale.jpg", ZOLERR_BAD_SIZE},
      {"progressive_32x32x12_grayscale.jpg", ZOLERR_BAD_SIZE},
      {"progressive_32x32x12_ycbcr.jpg", ZOLERR_BAD_SIZE},
      {"progressive_32x32x12_ycbcr_interleaved.jpg", ZOLERR_BAD_SIZE},
      {"progressive_8x8x12_grayscale_black.jpg", ZOLERR_BAD_SIZE},
      {"progressive_8x8x12_grayscale_check.jpg", ZOLERR_BAD_SIZE},
      {"progressive_8x8x12_grayscale_gray.jpg", ZOLERR_BAD_SIZE},
      {"progressive_8x8x12_grayscale_white.jpg", ZOLERR_BAD_SIZE},
      {"incomplete_image.jpg", ZOLERR_ENDED_EARLY},
  };
  const std::vector<std::string> paths = corpusFiles("jpeg");
  // Without this an empty corpus would pass unnoticed. More files than refusals also means that at
  // least one file has to decode.
  ASSERT_GT(paths.size(), refused.size());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const Bytes file = readFile(path);
    // The implicit conversion to std::string needs a path that holds char, as on POSIX.
    const std::string name = std::filesystem::path(path).filename();
    const auto refusal = refused.find(name);
    Gatherer gatherer;
    const ZOLERROR result = decodeSequentially(file, gatherer);
    // A file that is not in the table has to decode, so a new corpus file that is refused needs an
    // entry with its exact error.
    EXPECT_EQ(result, refusal != refused.end() ? refusal->second : ZOLERR_OK);
    if (result != ZOLERR_OK) continue;
    // libjpeg converts pixel by pixel, so its chroma is first brought to the sampling that the
    // bands keep.
    const Picture theirs = gatherer.asBanded(decodeWithLibjpeg(file).picture);
    ASSERT_EQ(gatherer.picture.bytes.size(), theirs.bytes.size());
    EXPECT_LE(maxDifference(gatherer.picture.bytes, theirs.bytes), 4);
  }
}

TEST(SequentialJpeg, ACutBaselineFileKeepsItsEarlierBands) {
  const Bytes file = encodeWithLibjpeg(scene(48, 64), {ORBA_COLORSPACING_YUV420, 80, 5});
  const Picture whole = sequentialPicture(file);
  // The scan header takes 14 bytes with three components: 2 for the marker, then a segment of 6 +
  // 2 * 3 = 12. The first cut thus leaves no coded data at all.
  const size_t scan = findMarker(file, kSos) + 14;
  // The last two bytes are the end marker, so each of these cuts takes at least one byte of coded
  // data.
  for (size_t size = scan; size < file.size() - 2; ++size) {
    Gatherer gatherer;
    ASSERT_EQ(decodeSequentially(std::span(file).first(size), gatherer), ZOLERR_ENDED_EARLY) << size;
    // The end callback comes once even when the data runs out.
    ASSERT_EQ(gatherer.ends, 1);
    // At 4:2:0 a full-size band has 16 rows, and those that were handed out must already be final.
    ASSERT_EQ(rowsOf(gatherer.picture, 0, 16 * gatherer.bands), rowsOf(whole, 0, 16 * gatherer.bands));
    // With only the last data byte missing, three of the four bands (64 / 16) are complete, and
    // the fourth is not handed out.
    if (size + 3 == file.size()) {
      EXPECT_EQ(gatherer.bands, 3);
    }
  }
  // A file that lacks nothing but its end marker counts as whole.
  EXPECT_EQ(sequentialPicture(std::span(file).first(file.size() - 2)), whole);
}

TEST(SequentialJpeg, ACutProgressiveFileIsDrawnFromTheScansThatItHas) {
  const Bytes file = encodeWithLibjpeg(noise(320, 240), {ORBA_COLORSPACING_YUV444, 98, 0, true});
  // Starting the search this far into the file finds a late scan, with complete scans before it to
  // fall back on.
  size_t scan = findMarker(file, kSos, 100000);
  // findMarker returns the file's size if it finds nothing, and the offsets below would then be
  // meaningless.
  ASSERT_LT(scan, file.size());
  // The reference is the file up to this scan header, closed with an end marker.
  Bytes closed(file.begin(), file.begin() + scan);
  closed.insert(closed.end(), {kMarkerPrefix, kEoi});
  const Picture earlierScans = decodeWithLibjpeg(closed).picture;

  // In the tables, in the scan header, right behind it, and a little way into the data, which only the top shows.
  for (const size_t size : {scan - 5, scan + 1, scan + 6, scan + 10, scan + 100}) {
    Gatherer gatherer;
    EXPECT_EQ(decodeSequentially(std::span(file).first(size), gatherer), ZOLERR_ENDED_EARLY);
    // Data from the cut scan may already have refined the top, so the first 16 of the 240 rows are
    // left out.
    EXPECT_LE(maxDifference(rowsOf(gatherer.picture, 16, 224).bytes, rowsOf(earlierScans, 16, 224).bytes), 2) << size;
  }

  Bytes damaged = file;
  // Byte 8 is right for a scan of one component: marker 2, length 2, count 1, component 2, then
  // the start at 7 and the end at 8. The highest index is 63, so 64 is out of range.
  damaged[scan + 8] = 64;  // The end of the spectral selection.
  // The bad scan ends the reading without an error, and the picture is exactly that of the scans
  // before it.
  EXPECT_EQ(sequentialPicture(damaged), sequentialPicture(closed));
}

TEST(SequentialJpeg, ARestartIntervalOfZeroEndsTheOneBefore) {
  // The scans of both files hold the same bits of the same coefficients, so they can be mixed.
  const Picture source = scene(40, 40);
  const Bytes plain = encodeWithLibjpeg(source, {ORBA_COLORSPACING_YUV400, 90, 0, true});
  Bytes mixed = encodeWithLibjpeg(source, {ORBA_COLORSPACING_YUV400, 90, 2, true});
  // Keeps the first scan, with its restart markers, and cuts before the tables of the next one.
  mixed.resize(findMarker(mixed, kDht, findMarker(mixed, kSos)));
  // A restart segment of length 4 whose interval is 0.
  mixed.insert(mixed.end(), {kMarkerPrefix, kDri, 0, 4, 0, 0});
  // The remaining scans have no restart markers. If the interval of 2 stayed in force, the decoder
  // would expect markers in them.
  mixed.insert(mixed.end(), plain.begin() + findMarker(plain, kDht, findMarker(plain, kSos)), plain.end());
  EXPECT_EQ(sequentialPicture(mixed), sequentialPicture(plain));
}

/// A seekable stream over a file that has no data ready at every other lock once it is told to stall.
struct StallingInput {
  // The stream is given `this` as its context, so the object has to stay where it is. It only
  // views the file, which must outlive it.
  explicit StallingInput(std::span<const uint8_t> file) : bytes(file) {
    const QXSTREAM_OPS ops{
        .readRequest = [](void* self, uint32_t size) -> ZOLERROR { return of(self).request = size, ZOLERR_OK; },
        .readLock = [](void* self, const uint8_t** data, uint32_t* length) { return of(self).lock(*data, *length); },
        .readRelease = [](void* self, uint32_t used) { of(self).position -= of(self).locked - used; },
        .skip = [](void*, uint32_t) -> ZOLERROR { return ZOLERR_NOT_SUPPORTED; },
        .seek = [](void* self, uint32_t to) -> ZOLERROR { return of(self).position = to, ZOLERR_OK; },
        .tell = [](void* self, uint32_t* at) -> ZOLERROR { return *at = of(self).position, ZOLERR_OK; },
        .getRemainingChunkSize = [](void*, uint32_t*) -> ZOLERROR { return ZOLERR_OK; }};
    EXPECT_OK(qxstream_create(&ops, this, stream.receive()));
  }

  static StallingInput& of(void* self) { return *static_cast<StallingInput*>(self); }

  ZOLERROR lock(const uint8_t*& data, uint32_t& length) {
    // Locks are counted only while stalling, so the first lock after the switch waits, the second
    // delivers, and so on.
    const bool waits = stalls && ++locks % 2 != 0;
    data = bytes.data() + position;
    // The position moves past all bytes lent, and the release takes back those left unused: after
    // a lock of 100 with 30 used it goes back by 70. A waiting lock lends 0 bytes and leaves the
    // position alone.
    position += locked = length = waits ? 0 : std::min<uint32_t>(request, bytes.size() - position);
    if (waits) return ZOLERR_NEED_MORE_DATA;
    // A short lock still hands over the bytes that are left, together with the end of the stream.
    return length == request ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
  }

  std::span<const uint8_t> bytes;
  uint32_t position = 0, request = 0, locked = 0, locks = 0;
  bool stalls = false;
  OwnedStream stream;
};

TEST(SequentialJpeg, ProgressiveResumesItsPreparationAndStartsOverAfterAPass) {
  const Bytes file = encodeWithLibjpeg(noise(160, 100), {ORBA_COLORSPACING_YUV420, 100, 0, true});
  StallingInput input(file);
  OwnedHeader header;
  OwnedProgressive context;
  OwnedSeqDec decoder;
  Gatherer gatherer(2);
  ASSERT_OK(parseOwnHeader(input.stream.get(), ZOLJPEG_OWNER_CALLER, header));
  ASSERT_OK(seqdec_jpeg_progressive_create(input.stream.get(), header.get(), context.receive()));
  ASSERT_OK(zolseqdec_jpegCreate(&gatherer.owner, context.get(), header.get(), 5, 0, decoder.receive()));
  // The scans have not been read yet, so the decoder must refuse to run.
  EXPECT_EQ(runToEnd(decoder.get()), ZOLERR_WRONG_STATE);

  // Switched on only now, so that parsing and creation above see a stream that never waits.
  input.stalls = true;
  ZOLERROR result = ZOLERR_NEED_MORE_DATA;
  // Each call has to carry on where the last one ran dry. The limit turns a preparation that makes
  // no progress into a failure instead of an endless loop.
  for (int calls = 0; result == ZOLERR_NEED_MORE_DATA && calls < 1000; ++calls) {
    result = seqdec_jpeg_progressive_prepare(context.get(), nullptr);
  }
  ASSERT_OK(result);

  for (int pass = 1; pass <= 2; ++pass) {
    // Cleared so that the second pass cannot succeed on pixels left by the first. The count of
    // ends is kept, so it has to equal the number of the pass.
    std::ranges::fill(gatherer.picture.bytes, 0);
    gatherer.bands = 0;
    ZOLSEQDEC_STATUS status = 0;
    EXPECT_OK(decoder->decode(decoder.get(), &status));
    // One call stops after three bands with more to come, and runToEnd fetches the rest.
    EXPECT_EQ(std::pair(status, gatherer.bands), std::pair(ZOLSEQDEC_STATUS{ZOLSEQDEC_MORE}, 3));
    EXPECT_OK(runToEnd(decoder.get()));
    EXPECT_EQ(gatherer.ends, pass);
    EXPECT_EQ(gatherer.picture, sequentialPicture(file, 2));
  }
}

TEST(SequentialJpeg, SurvivesMutationsAndFailedAllocations) {
  Random random;
  for (const bool progressive : {false, true}) {
    const Bytes file = encodeWithLibjpeg(scene(35, 21), {kYuv411, 60, 2, progressive, true});
    // The height starts 5 bytes into the frame header, behind marker, length and precision, and
    // the width 2 bytes later.
    const size_t size = findMarker(file, progressive ? kSofProgressive : kSofBaseline) + 5;
    const size_t liveBefore = heap.liveBlocks;
    for (int round = 0; round < 1500; ++round) {
      Bytes mutant = file;
      for (int n = random.between(1, 3); n > 0; --n) mutant[random.next() % mutant.size()] = random.next();
      // Clears the high bytes of height and width, for at most 255 x 255. It comes after the
      // mutations, which could otherwise set them again.
      mutant[size] = mutant[size + 2] = 0;  // Keeps the picture small.
      Gatherer gatherer(kScales[round % 4]);
      // The result is ignored, since a mutant may decode or fail. What counts is that the call
      // returns and leaves no block behind.
      decodeSequentially(mutant, gatherer);
    }
    EXPECT_EQ(heap.liveBlocks, liveBefore);

    // Made outside the lambda, so that only the decoding meets failed allocations. Each attempt
    // reads the stream anew, hence the seek.
    const Input input(file);
    failEachAllocation([&] {
      Gatherer gatherer(2);
      qxstream_seek(input.stream(), 0);
      return decodeSequentially(input.stream(), gatherer);
    });
  }
}

/// A baseline context with its own header, wrapped for a gatherer.
struct BaselineRun {
  BaselineRun(std::span<const uint8_t> file, uint32_t scale) : input(file), gatherer(scale) {
    // Without a header passed in, the context parses one itself, and `header` only borrows it.
    EXPECT_OK(seqdec_jpeg_baseline_create(input.stream(), nullptr, context.receive()));
    seqdec_jpeg_baseline_getHeader(context.get(), &header);
    wrap();
    // Fetched once, while decode() wraps the context again before it runs. The tests rely on
    // settings made through this pointer holding for the new decoder.
    EXPECT_OK(zolseqdec_getJpegSettings(decoder.get(), &settings));
  }

  void wrap() { EXPECT_OK(zolseqdec_jpegCreate(&gatherer.owner, context.get(), header, 1, 0, decoder.receive())); }

  ZOLERROR decode() {
    wrap();
    return runToEnd(decoder.get());
  }

  /// The bit offset at which skipping from the start of the scan ends, in these strides.
  uint32_t skip(std::initializer_list<uint32_t> counts) {
    INPUTSTREAM reader;
    wrap();
    qxstream_seek(input.stream(), header->firstMcuPosition);
    inputStreamInit(&reader, true);
    EXPECT_OK(inputStreamUpdateFromStream(&reader, input.stream(), 100));
    uint32_t mcu = 0;
    for (const uint32_t count : counts) {
      // The exchange passes the number of the first MCU to skip and moves on to the next: counts
      // of 1, 2 and 1 skip from 0, 1 and 3.
      EXPECT_OK(seqdec_jpeg_baseline_skipMCUs(std::exchange(mcu, mcu + count), count, context.get(), &reader,
                                              input.stream()));
    }
    qxstream_abort(input.stream());
    return inputStreamGetBitOffset(&reader);
  }

  // Members are destroyed in reverse order, so the decoder goes before the context, and both
  // before the gatherer and the input that they use.
  Input input;
  Gatherer gatherer;
  OwnedBaseline context;
  OwnedSeqDec decoder;
  ZOLJPEG_HEADER* header = nullptr;
  ZOLSEQDEC_JPEGSETTINGS* settings = nullptr;
};

TEST(SequentialJpeg, RecordedTagsLetTheIndexedFunctionsJump) {
  for (const int restartInterval : {0, 3}) {
    const Bytes file = encodeWithLibjpeg(noise(96, 80), {ORBA_COLORSPACING_YUV420, 90, restartInterval});
    BaselineRun recorder(file, 1);
    recorder.settings->recordTags = 1;
    ASSERT_OK(recorder.decode());
    const UTIL_BUFFER tags = recorder.settings->recorded;
    // Tags take 2 for each block: 6 x 5 MCUs of 6 blocks (four Y, one Cb, one Cr) make 360.
    ASSERT_EQ(tags.size, 6u * 5 * 6 * 2);

    for (const uint32_t scale : {4, 8}) {
      BaselineRun run(file, scale);
      run.settings->mcuFunctions = IndexedJPEG_mcuFunctions;
      run.settings->tags = tags;
      EXPECT_OK(run.decode());
      EXPECT_EQ(run.gatherer.picture, sequentialPicture(file, scale));
      // This shortens only the copy in the settings, so `tags` is whole again for the next scale.
      // Tags that do not cover the whole picture must end the decoding early.
      --run.settings->tags.size;
      EXPECT_EQ(run.decode(), ZOLERR_ENDED_EARLY);
    }
  }
}

TEST(SequentialJpeg, SkippingFindsWhereSlicesStart) {
  // Six MCUs to a row and five rows.
  for (const int restartInterval : {0, 4, 6}) {
    const Bytes file = encodeWithLibjpeg(noise(96, 80), {ORBA_COLORSPACING_YUV420, 100, restartInterval});
    const Picture whole = sequentialPicture(file, 2);
    BaselineRun run(file, 2);
    // 7 + 23 skips all 30 MCUs, so the bits rounded up to bytes must reach the end marker, which
    // takes the last 2 bytes.
    EXPECT_EQ(divideUp(run.skip({7, 23}), 8), file.size() - run.header->firstMcuPosition - 2);

    // A skip leaves the predictors as the rows behind it need them.
    const uint32_t offset = run.skip({1, 2, 1, 9, 5});
    EXPECT_OK(seqdec_jpeg_baseline_seek(run.context.get(), 3, offset));
    EXPECT_EQ(runToEnd(run.decoder.get()), ZOLERR_ENDED_EARLY);
    // At 1/2 a row of MCUs is 8 pixels high, so row 3 starts at 24, and rows 3 and 4 fill the 16
    // rows compared.
    EXPECT_EQ(rowsOf(run.gatherer.picture, 24, 16), rowsOf(whole, 24, 16));
    if (restartInterval == 0) continue;

    // 12 MCUs are two full rows, and a multiple of both 4 and 6, so the slice starts behind a
    // restart marker, where the DC predictors begin again at zero.
    const uint32_t behindMarker = run.skip({12});
    ASSERT_OK(zolseqdec_jpegCreate_slice(&run.gatherer.owner, run.context.get(), run.header, behindMarker, 2, 2,
                                         run.decoder.receive()));
    EXPECT_OK(runToEnd(run.decoder.get()));
    EXPECT_EQ(rowsOf(run.gatherer.picture, 16, 16), rowsOf(whole, 16, 16));
    // The rows just above and below the slice must stay untouched. Both values are unsigned, so
    // their sum is zero only if each is.
    EXPECT_EQ(run.gatherer.picture.at(0, 15) + run.gatherer.picture.at(0, 32), 0);
  }
}

TEST(SequentialJpeg, CopiesAndReinitialisedContextsReuseTheTables) {
  const Bytes first = encodeWithLibjpeg(scene(40, 30));
  const Bytes second = encodeWithLibjpeg(scene(70, 50, 2), {.restartInterval = 2});
  BaselineRun run(first, 2);
  const auto decodeWith = [](SEQDEC_JPEG_BASELINE* context) {
    Gatherer gatherer(2);
    OwnedSeqDec decoder;
    EXPECT_OK(zolseqdec_create_fromReinited(&gatherer.owner, context, decoder.receive()));
    EXPECT_OK(runToEnd(decoder.get()));
    return gatherer.picture;
  };

  const Input again(first);
  // A copy has a destroy function of its own, so OwnedBaseline does not fit here.
  Owned<SEQDEC_JPEG_BASELINE, seqdec_jpeg_baseline_destroy_dup> copy;
  // The copy reads from a second stream over the same file and does not disturb the position of
  // the first.
  ASSERT_OK(seqdec_jpeg_baseline_dup(run.context.get(), again.stream(), copy.receive()));
  ASSERT_OK(seqdec_jpeg_baseline_set_scale(copy.get(), 2));
  EXPECT_EQ(decodeWith(copy.get()), sequentialPicture(first, 2));

  for (const JpegOptions other : {JpegOptions{ORBA_COLORSPACING_YUV444}, {.progressive = true}}) {
    const Input input(encodeWithLibjpeg(scene(16, 16), other));
    EXPECT_EQ(seqdec_jpeg_baseline_reinit(run.context.get(), input.stream()), ZOLERR_UNSUPPORTED_FORMAT);
    // After a refused reinit the context cannot be run, until a later reinit succeeds as it does
    // below.
    EXPECT_EQ(runToEnd(run.decoder.get()), ZOLERR_WRONG_STATE);
  }

  // A progressive header has no tables for a baseline context, whether it is handed in or parsed.
  const Input progressive(encodeWithLibjpeg(scene(16, 16), {.progressive = true}));
  OwnedHeader header;
  ASSERT_OK(parseOwnHeader(progressive.stream(), ZOLJPEG_OWNER_CALLER, header));
  for (ZOLJPEG_HEADER* given : {header.get(), static_cast<ZOLJPEG_HEADER*>(nullptr)}) {
    qxstream_seek(progressive.stream(), 0);
    // Starts out non-null, so that the check for null shows that the failed creation has cleared
    // it.
    SEQDEC_JPEG_BASELINE* context = run.context.get();
    EXPECT_EQ(seqdec_jpeg_baseline_create(progressive.stream(), given, &context), ZOLERR_NOT_SUPPORTED);
    EXPECT_EQ(context, nullptr);
  }

  Bytes abbreviated = second;
  // Removes the Huffman tables, which lie between these two markers. Both places are looked up in
  // the unchanged `second`, which has a restart segment because of its interval of 2.
  abbreviated.erase(abbreviated.begin() + findMarker(second, kDht), abbreviated.begin() + findMarker(second, kDri));
  const Input input(abbreviated);
  ASSERT_OK(seqdec_jpeg_baseline_reinit(run.context.get(), input.stream()));
  // The context has to fill in the tables it kept from `first`, and the result must equal that of
  // the complete file.
  EXPECT_EQ(decodeWith(run.context.get()), sequentialPicture(second, 2));
}

TEST(JpegTables, AreTheOnesThatLibjpegWrites) {
  // 49 and 50 lie on either side of the change in libjpeg's scaling: 5000 / 49 = 102 percent below
  // 50, 200 - 2 * 50 = 100 percent from there on. Quality 1 drives entries into the upper limit,
  // and 100 makes them all 1.
  for (const int quality : {1, 10, 49, 50, 75, 100}) {
    const Input input(encodeWithLibjpeg(scene(8, 8), {.quality = quality}));
    OwnedHeader theirs, ours;
    ASSERT_OK(parseOwnHeader(input.stream(), ZOLJPEG_OWNER_CALLER, theirs));
    ASSERT_OK(zoljpeg_createHeader(ours.receive()));
    ASSERT_OK(zoljpeg_setEncoderQuality(ours.get(), quality));
    ASSERT_OK(zoljpeg_setDefaultHuffmanTables(ours.get()));
    for (const uint32_t id : {0, 1}) {
      EXPECT_EQ(std::memcmp(ours->quantization[id], theirs->quantization[id], ZOLJPEG_BLOCK_SIZE), 0) << quality;
      EXPECT_EQ(std::memcmp(ours->huffman.dc[id], theirs->huffman.dc[id], ZOLJPEG_STANDARD_DC_SIZE), 0);
      EXPECT_EQ(std::memcmp(ours->huffman.ac[id], theirs->huffman.ac[id], ZOLJPEG_STANDARD_AC_SIZE), 0);
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
