/*
 * Tests the JPEG header code on small files put together byte by byte in memory. The helpers nest:
 * big16 and big32 write numbers, segment adds marker and length, and frame, scan, adobe, jps and
 * mpf fill the payloads. A test usually puts kStart and the segments it studies in front of kRest,
 * which completes the header, and hands the bytes to parsed, which expects success, or to parse,
 * which gives back the error code. Progressive scans go through decodeSequentially or
 * sequentialPicture instead, because header parsing ends right after a progressive frame.
 */
#include "fotoquel/jpeg/properties.h"
#include "fotoquel/jpeg/tables.h"
#include "foundation/cpp_helpers/rect.h"
#include "tests/jpeg/sequential_run.h"
#include "tests/support/check.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

using namespace std::string_view_literals;

// The left operand is taken by value, so constants such as kTables can start a chain of additions
// and stay unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  std::ranges::copy(b, std::back_inserter(a));
  return a;
}

Bytes text(std::string_view characters) { return {characters.begin(), characters.end()}; }
// Most significant byte first, as JPEG stores its numbers. Higher bits are dropped by the casts,
// which lets big32 pass its whole value for the low half: 0x12345678 gives 12 34, then 56 78.
Bytes big16(size_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
Bytes big32(uint32_t value) { return big16(value >> 16) + big16(value); }

// The length field counts its own two bytes but not the marker, so an empty payload is written
// with length 2. A payload above 65533 bytes would wrap in big16.
Bytes segment(uint8_t marker, const Bytes& payload) {
  return Bytes{0xFF, marker} + big16(payload.size() + 2) + payload;
}

// Each byte of factors holds the horizontal factor in its high half and the vertical one in its
// low half. ids must have at least as many characters as there are factors. The height is fixed at
// 20 and each component uses quantization table 0.
Bytes frame(const Bytes& factors, uint8_t marker = kSofBaseline, std::string_view ids = "\1\2\3\4", int width = 1001) {
  Bytes payload = Bytes{8} + big16(20) + big16(width) + Bytes{static_cast<uint8_t>(factors.size())};
  for (size_t c = 0; c < factors.size(); ++c) payload = payload + Bytes{static_cast<uint8_t>(ids[c]), factors[c], 0};
  return segment(marker, payload);
}

// The selectors byte holds the DC table in its high half and the AC table in its low half, and
// serves each component alike. The closing 0, 63, 0 is what a baseline scan carries: the whole
// band without approximation.
Bytes scan(std::string_view ids, uint8_t selectors = 0) {
  Bytes payload{static_cast<uint8_t>(ids.size())};
  for (const char id : ids) payload = payload + Bytes{static_cast<uint8_t>(id), selectors};
  return segment(kSos, payload + Bytes{0, 63, 0});
}

// Callers list only the counts up to the longest code they use, and the resize fills the other
// lengths with zeros. {1, 1} means one code of one bit and one of two bits.
Bytes huffmanTable(uint8_t classAndId, Bytes counts, const Bytes& symbols) {
  counts.resize(16);
  return Bytes{classAndId} + counts + symbols;
}

const Bytes kStart{0xFF, kSoi};
// With these tables a block of no detail takes two zero bits: code 0 of the DC table for no change
// in level, and code 0 of the AC table for the end of the block. Data of zero bytes is therefore a
// valid flat picture.
const Bytes kTables = segment(kDqt, Bytes{0} + Bytes(64, 7)) +
                      segment(kDht, huffmanTable(0, {1}, {0}) + huffmanTable(0x10, {1, 1}, {0, 0xF0}));
const Bytes kYuv420{0x22, 0x11, 0x11};
const Bytes kRest = kTables + frame(kYuv420) + scan("\1\2\3");

// The Input is a temporary that is gone once the call returns, so whatever the tests read from the
// header later must not depend on the stream.
ZOLERROR parse(const Bytes& file, OwnedHeader& header) {
  return parseOwnHeader(Input(file).stream(), ZOLJPEG_OWNER_CALLER, header);
}

OwnedHeader parsed(const Bytes& file) {
  OwnedHeader header;
  EXPECT_OK(parse(file, header));
  return header;
}

// The transform is the twelfth byte of the payload, after five letters and six zero bytes.
Bytes adobe(uint8_t transform) { return segment(kAppAdobe, text("Adobe") + Bytes(6) + Bytes{transform}); }
Bytes jps(uint32_t descriptor) { return segment(kAppJps, text("_JPSJPS_") + big16(4) + big32(descriptor)); }

Bytes mpfTag(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  return big16(tag) + big16(type) + big32(count) + big32(value);
}

/// One directory at offset 8. What follows it begins at 14 + 12 × its tags.
Bytes mpf(const Bytes& tags, uint32_t next = 0, const Bytes& values = {}) {
  // Offsets count from the MM, four bytes into the payload, which puts the directory at 8. It
  // takes 2 bytes for the number of tags, 12 for each tag and 4 for the offset of the next
  // directory.
  return segment(kAppMpf, text("MPF\0MM\0*"sv) + big32(8) + big16(tags.size() / 12) + tags + big32(next) + values);
}

// Six tags put the values at 14 + 72 = 86. The 16 bytes of the entry end at 102, the two names of
// 33 bytes at 168, and the fraction -6/7 follows there. Adding or removing a tag shifts these
// offsets. 0xB001 occurs twice on purpose, with 2 and then 900.
const Bytes kMpf = mpf(
    mpfTag(0xB000, 7, 4, 0x30313030) + mpfTag(0xB001, 4, 1, 2) + mpfTag(0xB002, 7, 16, 86) +
        mpfTag(0xB003, 7, 66, 102) + mpfTag(0xB20B, 10, 1, 168) + mpfTag(0xB001, 4, 1, 900),
    0, big32(1) + big32(2) + big32(3) + big16(4) + big16(5) + Bytes(33, 'a') + Bytes(33, 'b') + big32(-6) + big32(7));

// Mixes in what must be passed over: a segment with the Exif marker but other text, a second Exif
// block, an empty comment, and stray bytes with a restart marker, which has no length field.
const Bytes kMetadata = segment(kAppExif, text("http://ns")) + segment(kAppExif, text("Exif one")) +
                        segment(kAppExif, text("Exif two")) + segment(kCom, text("first")) + segment(kCom, {}) +
                        Bytes{1, 2, 0xFF, 0xFF, kRst0} + segment(kCom, text("second")) + segment(kDri, big16(300));

TEST(JpegHeader, KeepsWhatTheSegmentsSay) {
  const Bytes file = kStart + kMetadata + kRest;
  // Nine bytes of scan data follow the header, to show that the reported position is the end of
  // the scan header and not the end of the input.
  const OwnedHeader header = parsed(file + Bytes(9));
  EXPECT_EQ(std::tuple(header->width, header->height, header->restartInterval), std::tuple(1001, 20, 300));
  EXPECT_EQ(zoljpeg_getFirstMCUPos(header.get()), file.size());
  EXPECT_EQ(Bytes(header->exif, header->exif + header->exifLength), text("Exif one"));
  ASSERT_EQ(header->commentCount, 2);
  EXPECT_EQ(Bytes(header->comments[1].text, header->comments[1].text + header->comments[1].length), text("second"));

  const Bytes start = kStart + kMetadata + frame(kYuv420, kSofProgressive);
  // The tables come after the progressive frame here, and the position found is still the end of
  // the frame. The Exif block is not kept on this path.
  const OwnedHeader progressive = parsed(start + kTables);
  EXPECT_TRUE(zoljpeg_isProgressive(progressive.get()));
  EXPECT_EQ(progressive->firstMcuPosition, start.size());
  EXPECT_EQ(progressive->exif, nullptr);

  Bytes comments;
  const Bytes comment = segment(kCom, {'x'});
  // 65540 comments are five more than a 16-bit count can hold. The count stops at 65535 and the
  // header is still read to its end.
  for (int i = 0; i < 65540; ++i) std::ranges::copy(comment, std::back_inserter(comments));
  EXPECT_EQ(parsed(kStart + comments + kRest)->commentCount, 65535);
}

TEST(JpegHeader, TellsSamplingAndColourType) {
  // A colour spacing has one byte per component, the first one in bits 16 to 23 and a fourth one
  // on top: 0x21 of the fourth component appears as 0x12 in 0x12221111. Factors are reduced, so
  // 0x44, 0x22, 0x22 become 22, 11, 11, and a lone component counts as 0x11 whatever it says.
  const Bytes three(3, 0x11), four{0x22, 0x11, 0x11, 0x21};
  const struct {
    Bytes before, factors;
    std::string_view ids;
    ORBA_COLORSPACING spacing;
    ZOLJPEG_COLORTYPE type;
  } cases[] = {
      {{}, {0x12}, "a", 0x110000, ZOLJPEG_COLORTYPE_YCBCR},
      {{}, {0x44, 0x22, 0x22}, "abc", 0x221111, ZOLJPEG_COLORTYPE_YCBCR},
      {{}, three, "rgb", 0x111111, ZOLJPEG_COLORTYPE_RGB},
      {{}, three, "RGB", 0x111111, ZOLJPEG_COLORTYPE_RGB},
      {{}, three, "RGb", 0x111111, ZOLJPEG_COLORTYPE_YCBCR},
      {adobe(0), three, "abc", 0x111111, ZOLJPEG_COLORTYPE_RGB},
      {adobe(1), three, "rgb", 0x111111, ZOLJPEG_COLORTYPE_YCBCR},
      {adobe(0) + segment(kAppJfif, text("other")), three, "rgb", 0x111111, ZOLJPEG_COLORTYPE_YCBCR},
      {segment(kAppAdobe, text("Adobe")), four, "abcd", 0x12221111, ZOLJPEG_COLORTYPE_CMYK},
      {adobe(0), four, "abcd", 0x12221111, ZOLJPEG_COLORTYPE_ADOBE_CMYK},
      {adobe(2), four, "abcd", 0x12221111, ZOLJPEG_COLORTYPE_YCCK},
  };
  for (const auto& c : cases) {
    // Where no Adobe or JFIF segment decides, the ids do, and only a full "rgb" or "RGB" means
    // RGB. An Adobe segment too short for a transform counts as none, which is why that case
    // expects plain CMYK.
    const OwnedHeader header =
        parsed(kStart + c.before + kTables + frame(c.factors, kSofExtended, c.ids) + scan(c.ids));
    EXPECT_EQ(header->colorSpacing, c.spacing) << &c - cases;
    EXPECT_EQ(zoljpeg_getNumberOfComponents(c.spacing), c.ids.size());
    EXPECT_EQ(zoljpeg_getJPGColorType(header.get()), c.type) << &c - cases;
  }
}

TEST(JpegHeader, FourComponentsDecodeToTheirColour) {
  // Zero bits give blocks of no detail whose samples are all 128.
  const std::pair<Bytes, uint8_t> cases[] = {
      {{}, 127 * 127 >> 8}, {adobe(0), 128 * 128 >> 8}, {adobe(2), 127 * 128 >> 8}};
  for (const auto& [before, luma] : cases) {
    // A picture of 9 by 20 has two by three MCUs. Each holds four blocks of two bits, so six zero
    // bytes are exactly the data needed. The crop takes the last pixel, which lies in the last
    // MCU.
    const Bytes file = kStart + before + kTables + frame(Bytes(4, 0x11), kSofBaseline, "abcd", 9) + scan("abcd");
    EXPECT_EQ(sequentialPicture(file + Bytes(6)).crop({8, 19, 1, 1}).bytes, (Bytes{255, luma, 128, 128}));
  }
}

TEST(JpegHeader, RefusesWithTheRightCode) {
  // Each entry is placed between kStart and kRest, so the faulty segment is met before the valid
  // ones. Among the less obvious: counts {2, 1} ask for a third code after two 1-bit codes have
  // used up all prefixes, a next offset of 8 leads the directory back to itself, and 1 << 28
  // entries of 16 bytes come to 2^32, which is 0 in 32 bits.
  const std::pair<Bytes, ZOLERROR> cases[] = {
      {Bytes{0xFF, kCom, 0, 1}, ZOLERR_CORRUPT_DATA},
      {segment(0xC9, {}), ZOLERR_BAD_SIZE},
      {segment(kAppJfif, text("JFIF\0"sv) + Bytes(7)), ZOLERR_JPEG_BAD_SEGMENT},
      {segment(kAppJps, text("_JPSJPS_") + Bytes(5)), ZOLERR_JPEG_TRUNCATED},
      {segment(kDri, {1}), ZOLERR_JPEG_BAD_SEGMENT},
      {frame({0x11, 0x11}), ZOLERR_JPEG_COMPONENT_COUNT},
      {frame({0x31}), ZOLERR_UNSUPPORTED_FORMAT},
      {frame({0x10}), ZOLERR_CORRUPT_DATA},
      {frame({0x51}), ZOLERR_CORRUPT_DATA},
      {frame({0x11}, kSofBaseline, "a", 0), ZOLERR_CORRUPT_DATA},
      {segment(kDqt, Bytes{0x10} + Bytes(128, 1)), ZOLERR_BAD_SIZE},
      {segment(kDqt, Bytes{4} + Bytes(64, 1)), ZOLERR_CORRUPT_DATA},
      {segment(kDqt, Bytes(65)), ZOLERR_CORRUPT_DATA},
      {segment(kDqt, Bytes(66, 1)), ZOLERR_JPEG_BAD_SEGMENT},
      {segment(kDht, huffmanTable(0, {1}, {12})), ZOLERR_CORRUPT_DATA},
      {segment(kDht, huffmanTable(0x10, {1}, {0x1B})), ZOLERR_CORRUPT_DATA},
      {segment(kDht, huffmanTable(4, {1}, {1})), ZOLERR_CORRUPT_DATA},
      {segment(kDht, huffmanTable(0, {2}, {1, 1})), ZOLERR_JPEG_BAD_SEGMENT},
      {segment(kDht, huffmanTable(0, {2, 1}, {1, 2, 3})), ZOLERR_JPEG_BAD_SEGMENT},
      {segment(kDht, huffmanTable(0, {2}, {1})), ZOLERR_JPEG_BAD_SEGMENT},
      {segment(kDht, huffmanTable(0, {}, {})), ZOLERR_JPEG_BAD_SEGMENT},
      {kTables + scan(""), ZOLERR_CORRUPT_DATA},
      {kTables + frame(kYuv420) + scan("\1"), ZOLERR_JPEG_BAD_SCAN_HEADER},
      {kTables + frame(kYuv420) + scan("\1\3\2"), ZOLERR_JPEG_BAD_SCAN_HEADER},
      {kTables + frame(kYuv420) + scan("\2\3\4"), ZOLERR_OK},
      {kTables + frame(kYuv420) + scan("\1\2\3", 0x01), ZOLERR_CORRUPT_DATA},
      {kTables + frame(kYuv420) + scan("\1\2\3", 0x40), ZOLERR_CORRUPT_DATA},
      {mpf(mpfTag(0xB005, 4, 1, 0)), ZOLERR_DOES_NOT_FIT},
      {mpf(mpfTag(0xB001, 3, 1, 0)), ZOLERR_DOES_NOT_FIT},
      {mpf(mpfTag(0xB001, 4, 1, 1), 8), ZOLERR_DOES_NOT_FIT},
      {mpf(mpfTag(0xB002, 7, 16, 8)), ZOLERR_DOES_NOT_FIT},
      {mpf(mpfTag(0xB001, 4, 1, 1 << 28) + mpfTag(0xB002, 7, 16, 8)), ZOLERR_DOES_NOT_FIT},
      {mpf(mpfTag(0xB206, 5, 1, 0xFFFFFFFC)), ZOLERR_END_OF_STREAM},
  };
  OwnedHeader header;
  for (const auto& c : cases) EXPECT_EQ(parse(kStart + c.first + kRest, header), c.second) << &c - cases;
  EXPECT_EQ(parse(kRest, header), ZOLERR_JPEG_NO_SOI);

  const Bytes file = kStart + kMetadata + kMpf + kRest;
  // A cut at any byte, even in the middle of a marker or a length, has to be told apart from
  // corrupt data. An empty input counts as cut short too, not as one without a start marker.
  for (size_t size = 0; size < file.size(); ++size) {
    EXPECT_EQ(parse(Bytes(file.begin(), file.begin() + size), header), ZOLERR_END_OF_STREAM) << size;
  }
}

/// A grey picture of two blocks by three. Its AC codes are 00 for the end of the band, 01 for run 15 and 10 for run 0.
Bytes progressiveFile(const Bytes& scans) {
  // The second table has the same class and id as the AC table in kTables and comes later, so it
  // is the one the scans use.
  return kStart + kTables + segment(kDht, huffmanTable(0x10, {0, 3}, {0x00, 0xF1, 0x01})) +
         frame({0x11}, kSofProgressive, "\1", 16) + scans + Bytes{0xFF, kEoi};
}

Bytes progressiveScan(uint8_t first, uint8_t last, uint8_t approximation, const Bytes& data = {}) {
  // Six blocks need at most a few bits each here, and the four zero bytes supply an end-of-band
  // code, 00, for those the given data does not reach.
  return segment(kSos, {1, 1, 0, first, last, approximation}) + data + Bytes(4);
}

TEST(JpegProgressiveScans, AreChecked) {
  // The bits 01 1 are a run of 15 and a positive sign. Starting at 48 they set coefficient 48 + 15
  // = 63, the last one; starting at 49 they would reach 64, outside the band. A single data byte
  // holds end codes for only four of the six blocks, so that scan ends early.
  const std::pair<Bytes, ZOLERROR> cases[] = {
      {progressiveScan(1, 63, 13), ZOLERR_OK},
      {{}, ZOLERR_CORRUPT_DATA},
      {progressiveScan(1, 64, 0), ZOLERR_CORRUPT_DATA},
      {progressiveScan(5, 4, 0), ZOLERR_CORRUPT_DATA},
      {progressiveScan(1, 63, 14), ZOLERR_CORRUPT_DATA},
      {segment(kSos, {0, 0, 0, 0}), ZOLERR_CORRUPT_DATA},
      {segment(kSos, {2, 1, 0, 0, 0, 0}), ZOLERR_CORRUPT_DATA},
      {segment(kSos, {1, 1, 0x01, 1, 63, 0}) + Bytes(4), ZOLERR_CORRUPT_DATA},
      {segment(kSos, {2, 1, 0, 1, 0, 1, 63, 0}) + Bytes(4), ZOLERR_ENDED_EARLY},
      {segment(kSos, {1, 1, 0, 1, 63, 0}) + Bytes(1), ZOLERR_ENDED_EARLY},
      {progressiveScan(48, 63, 0, {0b011'00000}), ZOLERR_OK},
      {progressiveScan(49, 63, 0, {0b011'00000}), ZOLERR_ENDED_EARLY},
      {progressiveScan(49, 63, 0x10, {0b011'00000}), ZOLERR_ENDED_EARLY},
  };
  for (const auto& c : cases) {
    Gatherer gatherer;
    EXPECT_EQ(decodeSequentially(progressiveFile(c.first), gatherer), c.second) << &c - cases;
  }
}

TEST(JpegProgressiveScans, ARefinementBringsItsFirstScansAlong) {
  // Quarter size needs the refinement for coefficient 4 of the second block, which lies behind a correction bit for
  // coefficient 6 of the first.
  const Bytes file = progressiveFile(progressiveScan(1, 5, 0x01) + progressiveScan(6, 20, 0x01, {0b101'00'00'0}) +
                                     progressiveScan(4, 20, 0x10, {0b00'0'101'00}));
  // The second scan sets coefficient 6 of the first block. In the refinement 00 ends that block, 0
  // is its correction bit, and 10 1 gives the second block a coefficient 4 of 1, times quantizer
  // 7. Missing the correction bit would shift all later codes. 1028 is grey 128 times 8 plus 4 for
  // rounding, so the samples are 129 and 127.
  EXPECT_EQ(sequentialPicture(file, 4).channel(1).crop({0, 0, 4, 1}).bytes,
            (Bytes{128, 128, (1028 + 7) >> 3, (1028 - 7) >> 3}));
}

TEST(JpegHeader, ReadsTheMultiPictureSegment) {
  const Bytes before = kStart + kMetadata;
  const OwnedHeader header = parsed(before + kMpf + kRest);
  const ZOLJPEG_MPF& found = header->mpf;
  // Marker, length and "MPF\0" take 2 + 2 + 4 = 8 bytes.
  EXPECT_EQ(found.offsetBase, before.size() + 8);
  ASSERT_EQ(std::tuple(found.numberOfImages, found.entryCount, found.imageIdCount), std::tuple(900u, 2u, 2u));
  // Room for two entries comes from the first 0xB001, but 0xB002 has bytes for one only, so the
  // second stays zero. The later 0xB001 changes just the number of images to 900.
  EXPECT_EQ(std::tuple(found.entries[0].offset, found.entries[0].dependentImage2, found.entries[1].size),
            std::tuple(3u, 5, 0u));
  EXPECT_EQ(found.imageIds[1].text, std::string(33, 'b'));
  EXPECT_EQ(std::tuple(found.yawAngle.numerator, found.yawAngle.denominator), std::tuple(-6, 7));
  // The third hex digit from the right... picks the word and the last one the bit: 0xB20B is bit
  // 11 of word 2. The version tag 0xB000 leaves no bit.
  EXPECT_EQ(std::to_array(found.tagsPresent), (std::array{0b1110u, 0u, 1u << 0xB}));

  const Bytes little = text("MPF\0II*\0\10\0\0\0\1\0\4\xB0\4\0\1\0\0\0\5\0\0\0\0\0\0\0"sv);
  EXPECT_EQ(parsed(kStart + segment(kAppMpf, little) + kRest)->mpf.totalFrames, 5u);

  const size_t liveBefore = heap.liveBlocks;
  // The outcome of these parses does not matter, only that they end and leave no memory behind.
  // The intact segment after the damaged one makes the parser go over whatever the first has
  // already stored.
  for (size_t at = 0; at < kMpf.size(); ++at) {
    for (const uint8_t value : {0, 3, 8, 255}) {
      Bytes mutant = kMpf;
      mutant[at] = value;
      OwnedHeader scratch;
      parse(kStart + mutant + kMpf + kRest, scratch);
    }
  }
  EXPECT_EQ(heap.liveBlocks, liveBefore);
}

// The buffers go first, since the arrays freed afterwards hold the only pointers to them.
void release(QXIMAGEPROPERTY_JPEG& properties) {
  std::for_each_n(properties.huffmanTables, properties.huffmanTableCount, util_destroyBuffer);
  std::for_each_n(properties.quantizationTables, properties.quantizationTableCount, util_destroyBuffer);
  oslmem_free(properties.huffmanTables);
  oslmem_free(properties.quantizationTables);
}

TEST(JpegProperties, DescribeTablesAndStereoViews) {
  // The odd width of 1001 shows the rounding: both views are 500 wide, starting at 0 and 501, and
  // column 500 belongs to neither. Bit 0x040000 of the descriptor puts the left view first.
  // Without a descriptor the picture still counts as two views, right one first.
  constexpr UTIL_RECT kWhole{0, 0, 1001, 20};
  const struct {
    Bytes before;
    UTIL_RECT left, right;
    uint32_t twoViews;
  } cases[] = {
      {{}, {501, 0, 500, 20}, {0, 0, 500, 20}, 1},
      {jps(0x040201), {0, 0, 500, 20}, {501, 0, 500, 20}, 1},
      {jps(0x04000301), {0, 13, 1001, 8}, {0, 0, 1001, 8}, 1},
      {jps(0x0101), {0, 1, 1001, 19}, {0, 0, 1001, 19}, 1},
      {jps(0x040401), kWhole, kWhole, 1},
      {jps(0x040100), kWhole, {}, 0},
      {jps(0x0200), {}, kWhole, 0},
  };
  QXIMAGEPROPERTY_JPEG properties;
  for (const auto& c : cases) {
    ASSERT_OK(zoljpeg_getJpegProperties(parsed(kStart + c.before + kRest).get(), &properties));
    EXPECT_TRUE(properties.leftView == c.left && properties.rightView == c.right) << &c - cases;
    EXPECT_EQ(std::pair(properties.twoViews, properties.stereo != 0), std::pair(c.twoViews, !c.before.empty()));
    // A table that was not defined still has a buffer, of size 0. The 18 bytes are 16 counts and
    // the two symbols of the AC table.
    EXPECT_EQ(std::tuple(properties.huffmanTables[1]->size, properties.huffmanTables[3]->size,
                         properties.quantizationTables[0]->data[63]),
              std::tuple(0u, 18u, 7));
    release(properties);
  }
  EXPECT_EQ(zoljpeg_getJpegProperties(parsed(kStart + jps(0x0501) + kRest).get(), &properties),
            ZOLERR_UNSUPPORTED_FORMAT);

  const Input input(kStart + kMetadata + kMpf + kRest);
  // Each run needs the stream back at its start and a header of its own. A failing step returns
  // before release is reached, so nothing here frees tables that were only partly made.
  failEachAllocation([&]() -> ZOLERROR {
    OwnedHeader header;
    qxstream_seek(input.stream(), 0);
    ZOL_TRY(parseOwnHeader(input.stream(), ZOLJPEG_OWNER_CALLER, header));
    ZOL_TRY(zoljpeg_getJpegProperties(header.get(), &properties));
    release(properties);
    return ZOLERR_OK;
  });
}

TEST(JpegInspection, FindsTheScanAndTheEnd) {
  // The comment contains the bytes of an end marker, and the scan data a stuffed zero, a restart
  // marker and a fill byte. None of them may be taken for the end, and the copy behind the first
  // picture must not be counted.
  const Bytes head = kStart + segment(kCom, {0xFF, kEoi}) + Bytes{0xFF} + kRest;
  const Bytes jpeg = head + Bytes{1, 0xFF, 0, 0xFF, kRst0, 0xFF, 0xFF, kEoi};
  Input input(jpeg + jpeg);
  uint32_t value = 0;
  int isJpeg = 0;
  EXPECT_OK(zoljpeg_checkIfJpeg(input.stream(), &isJpeg));
  EXPECT_OK(qxstream_tell(input.stream(), &value));
  EXPECT_EQ(std::pair(isJpeg, value), std::pair(1, 0u));
  EXPECT_OK(zoljpeg_getJpegFileSize(input.buffer(), &value));
  EXPECT_EQ(value, jpeg.size());
  EXPECT_OK(zoljpeg_getImageDataOffset(TempFile(jpeg).path(), &value));
  EXPECT_EQ(value, head.size());
  EXPECT_OK(zoljpeg_getImageDataOffsetFromBuffer(input.buffer(), &value));
  // The scan header is 2 bytes of length, 1 of count, 6 for three components and 3 for the band:
  // 12 in all. The buffer function stops at this length field, while the one for files gives the
  // start of the data behind it.
  const size_t lengthField = head.size() - 12;
  EXPECT_EQ(value, lengthField);

  // Before the scan is found a cut file counts as truncated; after that only its end is missing,
  // so the size is unknown. The offset needs both bytes of the length field, hence the + 2.
  for (size_t size = 10; size < jpeg.size(); ++size) {
    Input cut(Bytes(jpeg.begin(), jpeg.begin() + size));
    EXPECT_EQ(zoljpeg_getJpegFileSize(cut.buffer(), &value),
              size < lengthField ? ZOLERR_JPEG_TRUNCATED : ZOLERR_JPEG_SIZE_UNKNOWN);
    EXPECT_EQ(zoljpeg_getImageDataOffsetFromBuffer(cut.buffer(), &value),
              size < lengthField + 2 ? ZOLERR_CORRUPT_DATA : ZOLERR_OK);
  }
  EXPECT_EQ(zoljpeg_getImageDataOffset(TempFile(std::span(jpeg).first(30)).path(), &value), ZOLERR_FILE_READ);
  EXPECT_EQ(zoljpeg_getImageDataOffset(TempFile(kRest).path(), &value), ZOLERR_JPEG_NO_SOI);
}

TEST(JpegHeader, AClonedHeaderIsWrittenBackAsItWasRead) {
  // Values 1 to 64 are all different, so any entry written in another order shows, and none is
  // zero, which the parser refuses.
  Bytes ramp(64);
  std::iota(ramp.begin(), ramp.end(), 1);
  const Bytes exif = segment(kAppExif, text("Exif block"));
  // The bytes follow the writer's order, or the comparison below would fail: quantization tables,
  // frame, Huffman tables with AC 0 ahead of DC 1, scan. Slots without a table are left out.
  const Bytes rest = segment(kDqt, Bytes{0} + ramp + Bytes{2} + ramp) + frame(kYuv420) +
                     segment(kDht, huffmanTable(0x10, {1}, {0}) + huffmanTable(1, {0, 2}, {3, 4})) +
                     scan("\1\2\3", 0x10);
  const OwnedHeader source = parsed(kStart + exif + rest);
  OwnedHeader clone;
  ASSERT_OK(zoljpeg_createHeader(clone.receive()));
  ASSERT_OK(zoljpeg_cloneEncoderHeadersFromDecoder(clone.get(), source.get()));
  ASSERT_OK(appendComment(*clone, text("note")));

  Input xmp(text("xmp")), extra(jps(1)), huge(Bytes(65534));
  const Output output;
  // 65534 bytes and the length field make 65536, one more than fits. The next call writes to the
  // same output, and its exact comparison shows that the refused call left nothing there.
  EXPECT_EQ(zoljpeg_outputHeader(output.stream(), clone.get(), huge.buffer(), nullptr), ZOLERR_DOES_NOT_FIT);
  EXPECT_OK(zoljpeg_outputHeader(output.stream(), clone.get(), xmp.buffer(), extra.buffer()));
  EXPECT_EQ(output.bytes(),
            kStart + exif + segment(kAppExif, text("xmp")) + jps(1) + segment(kCom, text("note")) + rest);
  EXPECT_EQ(zoljpeg_outputHeader(Output(60).stream(), clone.get(), nullptr, nullptr), ZOLERR_NO_SPACE);
}

TEST(JpegTables, QualityIsEstimatedAndBadTablesAreRefused) {
  OwnedHeader header;
  ASSERT_OK(zoljpeg_createHeader(header.receive()));
  EXPECT_EQ(zoljpeg_getDecoderQuality(header.get()), 0u);
  // The estimate is worked out from the tables, so it need not equal the setting: 50 comes back as
  // 51, while 0 and 10 both come back as 19. A setting of 150 is accepted and reads as 100.
  for (const auto& [quality, estimate] :
       {std::pair{75u, 75u}, {25, 25}, {50, 51}, {90, 91}, {10, 19}, {0, 19}, {150, 100}}) {
    ASSERT_OK(zoljpeg_setEncoderQuality(header.get(), quality));
    EXPECT_EQ(zoljpeg_getDecoderQuality(header.get()), estimate);
  }
  EXPECT_EQ(zoljpeg_setQuantizationTable(header.get(), Bytes(64, 1).data(), 4), ZOLERR_BAD_ARGUMENT);
  EXPECT_EQ(zoljpeg_setQuantizationTable(header.get(), Bytes(64).data(), 0), ZOLERR_CORRUPT_DATA);
  // This 1 is left from quality 150, the last in the loop. A refused table must not overwrite the
  // one in place.
  EXPECT_EQ(header->quantization[0][0], 1);
  EXPECT_EQ(zoljpeg_setHuffmanTable(&header->huffman, huffman_dc_luminance, 4, false), ZOLERR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace fotoquel::test
