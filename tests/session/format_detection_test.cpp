// Telling the format of a picture by its first bytes and by its name.
#include "fotoquel/fotoquel.h"
#include "tests/support/check.h"
#include "tests/support/data.h"

namespace fotoquel::test {
namespace {

/// The first bytes of a file of each format, as the formats define them; each is followed by others in a file.
const struct {
  ORBA_IMAGEFORMAT format;
  // These bytes are only the opening of a file; the piecewise test pads them with filler, so an
  // entry needs just enough of the header to be told from the other formats.
  Bytes start;
} kStarts[] = {
    {ORBA_IMAGEFORMAT_WBMP, {0, 0, 10, 5}},
    {ORBA_IMAGEFORMAT_BMP, {'B', 'M', 70, 0, 0, 0}},
    {ORBA_IMAGEFORMAT_JPEG, {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
    {ORBA_IMAGEFORMAT_GIF, {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
    {ORBA_IMAGEFORMAT_TIFF, {'M', 'M', 0, 42, 0, 0, 0, 8}},
    {ORBA_IMAGEFORMAT_PNG, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1}},
};

// The detector is passed to the input as a callable instead of being called once, so that drive
// can repeat it as pieces arrive. The stream and the format stay the same objects across those
// calls.
ZOLERROR typeOfChunks(const Bytes& bytes, size_t chunkSize, ORBA_IMAGEFORMAT& format) {
  ChunkedInput input(bytes, chunkSize);
  return input.drive([&] { return orba_getImageType(input.stream(), &format); });
}

// Chunk sizes up to 17 move the cut through the signature: the 20 byte PNG start is split at each
// of them, while the 11 byte JPEG start arrives whole from chunks of 11 on.
TEST(FormatDetection, StreamsFedInPiecesOfAnySize) {
  for (const auto& [format, start] : kStarts) {
    Bytes file = start;
    file.resize(start.size() + 40, 7);
    for (size_t chunkSize = 1; chunkSize <= 17; ++chunkSize) {
      // Starting afresh for each chunk size keeps a format found in the previous round from
      // passing for a new detection.
      ORBA_IMAGEFORMAT found = 0;
      EXPECT_OK(typeOfChunks(file, chunkSize, found)) << "format " << format << ", chunks of " << chunkSize;
      EXPECT_EQ(found, format) << "chunks of " << chunkSize;
    }
  }
}

TEST(FormatDetection, StreamsShorterThanTheLongestSignature) {
  // A file may be no longer than its signature, and one of no format may be shorter than any.
  const std::pair<Bytes, ORBA_IMAGEFORMAT> kCases[] = {
      {{}, ORBA_IMAGEFORMAT_UNKNOWN},
      {{'x'}, ORBA_IMAGEFORMAT_UNKNOWN},
      {Bytes(15, 'x'), ORBA_IMAGEFORMAT_UNKNOWN},
      {{0}, ORBA_IMAGEFORMAT_WBMP},
      {{'B', 'M'}, ORBA_IMAGEFORMAT_BMP},
      {{'B'}, ORBA_IMAGEFORMAT_UNKNOWN},
      {{0xFF, 0xD8, 0xFF}, ORBA_IMAGEFORMAT_JPEG},
      {{'G', 'I', 'F'}, ORBA_IMAGEFORMAT_GIF},
      {{'I', 'I', 42, 0, 8}, ORBA_IMAGEFORMAT_TIFF},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, ORBA_IMAGEFORMAT_UNKNOWN},
  };
  for (const auto& [bytes, expected] : kCases) {
    // The longest case has 15 bytes, so a chunk of 64 delivers it whole, and a chunk of 1 makes
    // the detector meet the end of the stream after single bytes.
    for (const size_t chunkSize : {size_t{1}, size_t{64}}) {
      ORBA_IMAGEFORMAT format = 0;
      const ZOLERROR result = typeOfChunks(bytes, chunkSize, format);
      EXPECT_EQ(result, expected == ORBA_IMAGEFORMAT_UNKNOWN ? ZOLERR_UNSUPPORTED_FORMAT : ZOLERR_OK)
          << bytes.size() << " bytes, chunks of " << chunkSize;
      EXPECT_EQ(format, expected) << bytes.size() << " bytes, chunks of " << chunkSize;
    }
    // The same bytes go through the in-memory detector, which must agree with the stream. The
    // buffer only points at them, hence the cast from const; the empty case gives a size of 0.
    UTIL_BUFFER buffer{static_cast<uint32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    ORBA_IMAGEFORMAT format = 0;
    EXPECT_EQ(orba_getImageTypeFromHdrMem(&buffer, &format),
              expected == ORBA_IMAGEFORMAT_UNKNOWN ? ZOLERR_UNSUPPORTED_FORMAT : ZOLERR_OK);
    EXPECT_EQ(format, expected) << bytes.size() << " bytes in memory";
  }
}

// Letter case is ignored, but the extension must match whole and follow a dot: "a.tiffs" and a
// bare "tiff" are both unknown.
TEST(FormatDetection, NamesOfEveryFormat) {
  const std::pair<const char*, ORBA_IMAGEFORMAT> kCases[] = {
      {"a.jpg", ORBA_IMAGEFORMAT_JPEG},  {"a.JPEG", ORBA_IMAGEFORMAT_JPEG},     {"a.jps", ORBA_IMAGEFORMAT_JPS},
      {"a.png", ORBA_IMAGEFORMAT_PNG},   {"a.gif", ORBA_IMAGEFORMAT_GIF},       {"a.dib", ORBA_IMAGEFORMAT_BMP},
      {"a.wbmp", ORBA_IMAGEFORMAT_WBMP}, {"a.tif", ORBA_IMAGEFORMAT_TIFF},      {"a.tiff", ORBA_IMAGEFORMAT_TIFF},
      {"b.TIFF", ORBA_IMAGEFORMAT_TIFF}, {"a.tiffs", ORBA_IMAGEFORMAT_UNKNOWN}, {"tiff", ORBA_IMAGEFORMAT_UNKNOWN},
  };
  for (const auto& [name, expected] : kCases) {
    ORBA_IMAGEFORMAT format = 0;
    EXPECT_EQ(orba_getImageTypeFromExt(name, &format),
              expected == ORBA_IMAGEFORMAT_UNKNOWN ? ZOLERR_UNSUPPORTED_FORMAT : ZOLERR_OK)
        << name;
    EXPECT_EQ(format, expected) << name;
  }
}

}  // namespace
}  // namespace fotoquel::test
