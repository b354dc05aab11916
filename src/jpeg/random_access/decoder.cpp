// Making the decoder, and the settings that it takes before and between requests.
#include <bit>

#include "jpeg/random_access/block_samples.h"
#include "jpeg/random_access/output.h"

using namespace fotoquel;

namespace {

// A baseline header is borrowed: only the pointer is kept, so the caller's header must outlive the
// decoder. In the other cases the decoder parses one that it owns, from the given header's start,
// or from where the stream stands when none is given.
ZOLERROR adoptHeader(VOSKEL_DECODER& decoder, ZOLJPEG_HEADER* given) {
  if (given != nullptr && !given->progressive) {
    decoder.header = given;
    return ZOLERR_OK;
  }
  // Transcoding replaces a progressive header's tables, so the decoder needs one of its own.
  if (given != nullptr) moveStreamTo(decoder.stream, given->startPosition);
  ZOL_TRY(parseOwnHeader(decoder.stream, ZOLJPEG_OWNER_RANDOM_ACCESS, decoder.ownHeader));
  decoder.header = decoder.ownHeader.get();
  return ZOLERR_OK;
}

// Bytes of one cache entry. With 4:2:0 and the best subsampling some blocks may keep their chroma
// at full size, so the entries take the size of that layout. This must be asked again whenever the
// layout or the subsampling mode changes.
uint16_t cachedBlockBytes(const VOSKEL_DECODER& decoder) {
  const bool mayHaveFullChroma =
      decoder.layout.spacing == ORBA_COLORSPACING_YUV420 && decoder.subsamplingMode == VOSKEL_SUBSAMPLING_BEST;
  const int bytes = mayHaveFullChroma ? kFullChromaLayout.sampleCount() : decoder.layout.sampleCount();
  return static_cast<uint16_t>(std::max<int>(bytes, ZOLJPEG_BLOCK_SIZE));
}

const ZOLJPEG_COMMENT* commentAt(const VOSKEL_DECODER& decoder, uint32_t index) {
  return index < decoder.header->commentCount ? &decoder.header->comments[index] : nullptr;
}

}  // namespace

ZOLERROR fotoquel::setUpOutput(VOSKEL_DECODER& decoder) {
  // Too many blocks in an MCU are refused when preparation starts.
  const ZOLERROR geometry = seqdec_jpeg_baseline_init(decoder);
  if (geometry != ZOLERR_UNSUPPORTED_FORMAT) ZOL_TRY(geometry);
  decoder.layout = McuLayout(decoder.header->colorSpacing);
  ZOL_TRY(setupColorConversionFunctions(decoder, decoder.targetMode));
  // The cache comes last because the size of its entries is read from the layout set above.
  return voskel_setCacheSize(&decoder, 1, 1);
}

// Until everything has succeeded `*out` stays null, and each early return after the allocation
// destroys the half-built decoder through its owner.
ZOLERROR voskel_createDecoder(QXSTREAM* stream, ZOLJPEG_HEADER* header, int prefetch, VOSKEL_DECODER** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  if (stream == nullptr) return ZOLERR_BAD_ARGUMENT;
  Owned<VOSKEL_DECODER, voskel_destroyDecoder> decoder(allocate<VOSKEL_DECODER>().release());
  if (!decoder) return ZOLERR_NO_MEMORY;
  decoder->stream = stream;
  decoder->prefetch = prefetch != 0;
  // Noted before a header is adopted, since that may move the stream.
  ZOL_TRY(qxstream_tell(stream, &decoder->creationPosition));
  ZOL_TRY(adoptHeader(*decoder, header));
  if (decoder->header->componentCount > McuLayout::kMaxPlanes) return ZOLERR_UNSUPPORTED_FORMAT;
  // A progressive header gets no geometry, converters or cache here, so those wait until it has
  // been transcoded.
  if (!decoder->header->progressive) ZOL_TRY(setUpOutput(*decoder));
  *out = decoder.release();
  return ZOLERR_OK;
}

void voskel_destroyDecoder(VOSKEL_DECODER* decoder) {
  voskel_abortPrepareDecoder(decoder);
  destroy(decoder);
}

// The mode later picks an entry from the table of coefficient limits, so a value beyond the last
// mode is ignored and the old one stays.
void voskel_setDecodeMode(VOSKEL_DECODER* decoder, uint32_t mode) {
  if (mode <= VOSKEL_DECODEMODE_FASTEST) decoder->decodeMode = mode;
}

ZOLERROR voskel_setSubsamplingMode(VOSKEL_DECODER* decoder, uint32_t mode) {
  if (decoder == nullptr || mode > VOSKEL_SUBSAMPLING_FAST) return ZOLERR_BAD_ARGUMENT;
  decoder->subsamplingMode = mode;
  // The mode can change the size of a cache entry, so the cache is asked for again with its own
  // count and scale. It is kept as it is when the size comes out the same.
  return decoder->cache ? voskel_setCacheSize(decoder, decoder->cache->size(), decoder->cache->scale()) : ZOLERR_OK;
}

void voskel_setPrefetchFlag(VOSKEL_DECODER* decoder, int prefetch) {
  if (!decoder->hasStartedPreparing()) decoder->prefetch = prefetch != 0;
}

ZOLERROR voskel_setCacheSize(VOSKEL_DECODER* decoder, uint32_t mcuCount, uint32_t scale) {
  constexpr uint16_t kMostInOneBucket = 4;
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  const uint16_t count = std::max<uint16_t>(static_cast<uint16_t>(mcuCount), 1);
  const uint16_t bytes = cachedBlockBytes(*decoder);
  const auto cacheScale = static_cast<uint8_t>(scale);
  Owned<VOSKEL_CACHE>& cache = decoder->cache;
  // An equal request keeps the cache together with the samples in it.
  if (cache && cache->size() == count && cache->scale() == cacheScale && cache->mcuBytes() == bytes) return ZOLERR_OK;
  // Up to four entries share one bucket. Beyond that the buckets are the largest power of two
  // within half the count: 20 entries give 10, hence 8 buckets.
  const uint16_t buckets = count <= kMostInOneBucket ? 1 : std::bit_floor<uint16_t>(count / 2);
  return voskel_createCache(count, buckets, bytes, cacheScale, cache.receive());
}

ZOLERROR voskel_setCacheSizeInPixels(VOSKEL_DECODER* decoder, uint32_t pixels, uint32_t scale) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  const uint32_t mcuPixels = decoder->mcuWidth * decoder->mcuHeight;
  // The division rounds down: 1000 pixels with MCUs of 16 by 16 make 3 entries. Fewer pixels than
  // one MCU make 0, which is raised to 1.
  return mcuPixels == 0 ? ZOLERR_FAILED : voskel_setCacheSize(decoder, pixels / mcuPixels, scale);
}

void voskel_setCompressedIndex(VOSKEL_DECODER* decoder, const UTIL_BUFFER* index, uint32_t checkValue) {
  // An invalid buffer leaves the earlier index and check value in place. Once an index with a size
  // is set, canIndexOnTheWay refuses the decoder.
  if (!util_isValidBuffer(index)) return;
  decoder->compressedIndex = *index;
  decoder->checkValue = checkValue;
}

void voskel_getDecoderHeader(const VOSKEL_DECODER* decoder, ZOLJPEG_HEADER** header) { *header = decoder->header; }

uint32_t voskel_getDecoderMcuWidth(const VOSKEL_DECODER* decoder) { return decoder->mcuWidth; }

uint32_t voskel_getDecoderMcuHeight(const VOSKEL_DECODER* decoder) { return decoder->mcuHeight; }

// Counts the samples of the MCU as subsampled, which can be fewer than a cache entry holds.
uint16_t voskel_getDecoderMcuSize(const VOSKEL_DECODER* decoder) {
  return static_cast<uint16_t>(decoder->layout.sampleCount());
}

uint16_t voskel_getNumberOfComments(const VOSKEL_DECODER* decoder) { return decoder->header->commentCount; }

// The text belongs to the header and lives no longer than it. With two comments, index 2 gives
// null here and a length of 0 below.
const uint8_t* voskel_getComment(const VOSKEL_DECODER* decoder, uint32_t index) {
  const ZOLJPEG_COMMENT* comment = commentAt(*decoder, index);
  return comment != nullptr ? comment->text : nullptr;
}

uint16_t voskel_getCommentLength(const VOSKEL_DECODER* decoder, uint32_t index) {
  const ZOLJPEG_COMMENT* comment = commentAt(*decoder, index);
  return comment != nullptr ? comment->length : 0;
}

void voskel_getImageDataPosition(const VOSKEL_DECODER* decoder, uint32_t* position) {
  *position = decoder->header->firstMcuPosition;
}

void voskel_getDecoderColormode(UTIL_COLORMODE* mode, const VOSKEL_DECODER* decoder) { *mode = decoder->targetMode; }
