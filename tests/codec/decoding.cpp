/*
 * Takes a picture file in memory through the codec interfaces: a factory chosen by format makes a
 * decoder on a stream, the header is parsed, a region decoder is taken from it and prepared, and
 * pixels are then decoded into a Picture. Parsing and preparing run through chunks_.drive, so that
 * the same code serves whole and piecewise input. The order matters, as each stage works on the
 * object that the one before left in `decoder` or `regions`.
 */
#include "tests/codec/decoding.h"

namespace fotoquel::test {

Picture untouchedPicture(int width, int height) {
  Picture picture{width, height};
  std::ranges::fill(picture.bytes, kUntouched);
  return picture;
}

ZOLERROR createFactory(ORBA_IMAGEFORMAT format, QXDECODERFACTORY** factory) {
  return std::ranges::find(formatToDecoder, format, &QXDECODER_FORMAT::format)->createFactory(factory);
}

// Members are initialised in the order of the class, so chunked_ is set before chunks_ reads it.
Decoding::Decoding(ORBA_IMAGEFORMAT format, std::span<const uint8_t> file, size_t chunkSize)
    : format_(format), chunked_(chunkSize != 0), input_(file), chunks_(chunked_ ? file : file.first(0), chunkSize) {}

ZOLERROR Decoding::parse() {
  // A decoder that exists is kept, so a repeated call goes on with it and its stream.
  if (!decoder) {
    OwnedDecoderFactory factory;
    ZOL_TRY(createFactory(format_, factory.receive()));
    ZOL_TRY(qxdecoderfactory_createDecoder(factory.get(), stream(), decoder.receive()));
  }
  ZOL_TRY(chunks_.drive([&] { return qxdecoder_parseHeader(decoder.get(), nullptr, nullptr); }));
  return qxdecoder_getRegionDec(decoder.get(), regions.receive());
}

ZOLERROR Decoding::prepare() {
  OwnedIterator iterator;
  ZOL_TRY(qxregiondec_prepare(regions.get(), iterator.receive()));
  // ZOLERR_FINISHED is how the iterations end normally, and it is returned as ZOLERR_OK.
  ZOLERROR result = ZOLERR_OK;
  while (result == ZOLERR_OK) result = chunks_.drive([&] { return orba_doNextIteration(iterator.get()); });
  return result == ZOLERR_FINISHED ? ZOLERR_OK : result;
}

ZOLERROR Decoding::open() {
  ZOL_TRY(parse());
  return prepare();
}

ZOLERROR Decoding::decodeResult() const {
  ZOLERROR result = 0;
  EXPECT_OK(qxregiondec_getDecodeResult(regions.get(), &result));
  return result;
}

UTIL_SIZE Decoding::size() const {
  UTIL_SIZE size{};
  EXPECT_OK(qxdecoder_getImageSize(decoder.get(), &size));
  return size;
}

Picture Decoding::region(const UTIL_RECT& rect, uint32_t scale, UTIL_COLORMODE mode) const {
  // A wider target than the rectangle shows whether its scanline is honoured.
  Picture picture = untouchedPicture(rect.width + 1, rect.height);
  QXBITMAP target = picture.view(mode);
  EXPECT_OK(qxregiondec_decodeRegion(regions.get(), &rect, scale, &target));
  EXPECT_EQ(picture.crop({rect.width, 0, 1, rect.height}), untouchedPicture(1, rect.height));
  return picture.crop({0, 0, rect.width, rect.height});
}

// Sizes round up: 7 pixels at scale 2 give 4.
Picture Decoding::whole(uint32_t scale, UTIL_COLORMODE mode) const {
  return region({0, 0, divideUp(size().width, scale), divideUp(size().height, scale)}, scale, mode);
}

Picture Decoding::frame(uint32_t index) {
  uint32_t delay = 0;
  EXPECT_OK(qxgif_setFrame(find<QXGIF>(GIF_DECODER_IID), index, &delay));
  EXPECT_OK(qxregiondec_prepare(regions.get(), nullptr));
  return whole();
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "result " << outcome.result << " with " << testing::PrintToString(outcome.picture);
}

Outcome decodeFile(ORBA_IMAGEFORMAT format, std::span<const uint8_t> file, size_t chunkSize) {
  Decoding decoding(format, file, chunkSize);
  const ZOLERROR result = decoding.open();
  // A TIFF that ends early while it is opened still has its picture compared; another error leaves
  // the picture empty.
  const bool usable = result == ZOLERR_OK || (format == ORBA_IMAGEFORMAT_TIFF && result == ZOLERR_ENDED_EARLY);
  return usable ? Outcome{decoding.decodeResult(), decoding.whole()} : Outcome{result};
}

}  // namespace fotoquel::test
