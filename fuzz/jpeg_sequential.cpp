// Decodes a JPEG from start to end with the sequential decoders, at one of the four scales, from a stream whose coded
// data arrives piece by piece: once the header is read, the first read that reaches into a piece is answered with
// "more data needed", as a network would, and the caller repeats the call.
//
// Input: one byte that chooses the scale, one that sets the size of the pieces, then the file.

#include <algorithm>

#include "fotoquel/jpeg/sequential.h"
#include "fotoquel/pixel/scanline.h"
#include "foundation/cpp_helpers/handles.h"
#include "fuzz/support/fuzz_input.h"
#include "jpeg/header/header_parts.h"

using namespace fotoquel;

namespace {

constexpr uint32_t kScales[] = {1, 2, 4, 8};
constexpr int64_t kMostPixels = 1 << 22;

using OwnedBaseline = Owned<SEQDEC_JPEG_BASELINE, seqdec_jpeg_baseline_destroy>;
using OwnedProgressive = Owned<SEQDEC_JPEG_PROGRESSIVE, seqdec_jpeg_progressive_destroy>;
using OwnedSeqDec = Owned<ZOLSEQDEC, zolseqdec_destroy>;

/// A seekable stream over the file whose pieces each arrive one call late.
class Arriving {
 public:
  Arriving(std::span<const uint8_t> file, uint32_t pieceSize) : file_(file), pieceSize_(pieceSize) {
    const QXSTREAM_OPS ops{
        .readRequest = [](void* self, uint32_t size) -> ZOLERROR { return of(self).request_ = size, ZOLERR_OK; },
        .readLock = [](void* self, const uint8_t** data, uint32_t* length) { return of(self).lock(data, length); },
        .readRelease = [](void* self, uint32_t used) { of(self).position_ -= of(self).locked_ - used; },
        .skip = [](void* self, uint32_t count) { return of(self).moveTo(uint64_t{of(self).position_} + count); },
        .seek = [](void* self, uint32_t position) { return of(self).moveTo(position); },
        .tell = [](void* self, uint32_t* position) -> ZOLERROR { return *position = of(self).position_, ZOLERR_OK; },
        .getRemainingChunkSize = [](void* self, uint32_t* count) -> ZOLERROR {
          return *count = of(self).left(), ZOLERR_OK;
        }};
    qxstream_create(&ops, this, stream_.receive());
  }
  Arriving(const Arriving&) = delete;

  QXSTREAM* stream() const { return stream_.get(); }

  /// From now on, what lies beyond the position arrives piece by piece.
  void startArriving() { arrived_ = position_ / pieceSize_; }

 private:
  static Arriving& of(void* self) { return *static_cast<Arriving*>(self); }

  uint32_t left() const { return static_cast<uint32_t>(file_.size() - position_); }

  ZOLERROR moveTo(uint64_t position) {
    if (position > file_.size()) return ZOLERR_END_OF_STREAM;
    position_ = static_cast<uint32_t>(position);
    return ZOLERR_OK;
  }

  ZOLERROR lock(const uint8_t** data, uint32_t* length) {
    *data = file_.data() + position_;
    const uint64_t end = uint64_t{position_} + request_;
    const uint64_t lastPiece = std::min<uint64_t>(end, file_.size()) / pieceSize_;
    if (lastPiece > arrived_) {
      arrived_ = lastPiece;
      *length = locked_ = 0;
      return ZOLERR_NEED_MORE_DATA;
    }
    *length = locked_ = std::min(request_, left());
    position_ += locked_;
    return locked_ == request_ ? ZOLERR_OK : ZOLERR_END_OF_STREAM;
  }

  std::span<const uint8_t> file_;
  uint32_t pieceSize_;
  uint64_t arrived_ = UINT64_MAX;  // The last piece that has arrived.
  uint32_t position_ = 0, request_ = 0, locked_ = 0;
  OwnedStream stream_;
};

/// Gathers the bands at one scale into a picture, as an application's owner of the decoder would.
struct Owner {
  uint32_t scale;
  OwnedImage picture;
  ZOLSCANPROC proc{this, scanline, start, end, nullptr};

  static ZOLERROR start(void* self, int32_t width, int32_t height, uint32_t, ORBA_COLORSPACING, uint32_t* scale) {
    Owner& owner = *static_cast<Owner*>(self);
    *scale = owner.scale;
    const int32_t scaledWidth = static_cast<int32_t>((width + owner.scale - 1) / owner.scale);
    const int32_t scaledHeight = static_cast<int32_t>((height + owner.scale - 1) / owner.scale);
    if (int64_t{scaledWidth} * scaledHeight > kMostPixels) return ZOLERR_BAD_SIZE;
    return util_createImage(nullptr, scaledWidth, scaledHeight, 0, UTIL_COLORMODE_AYUV4444, owner.picture.receive());
  }

  static ZOLERROR scanline(void* self, ZOLSCANLINE* band) {
    const ZOLIMAGE& picture = *static_cast<Owner*>(self)->picture;
    QXBITMAP rows = band->bitmap;
    rows.height = std::min(rows.height, picture.height - band->firstRow);
    if (rows.height <= 0) return ZOLERR_OK;
    QXBITMAP target{};
    qxbitmaputil_initFromData(picture.buffer->data + int64_t{band->firstRow} * picture.scanline, picture.width,
                              rows.height, picture.scanline, UTIL_COLORMODE_AYUV4444, &target);
    zolscanline_copyScanlineToImage_yuvp_ayuv4444(&rows, band->sampling, &target);
    return ZOLERR_OK;
  }

  static ZOLERROR end(void*) { return ZOLERR_OK; }
};

/// Repeats a call while it waits for data, as often as pieces can still arrive.
template <class Call>
ZOLERROR untilArrived(size_t patience, Call call) {
  ZOLERROR result = call();
  while (result == ZOLERR_NEED_MORE_DATA && patience-- > 0) result = call();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  Owner owner{kScales[input.below(std::size(kScales))]};
  const uint32_t pieceSize = 1 + input.take<uint8_t>() * 8u;
  const auto file = input.rest();
  const size_t patience = file.size() / pieceSize + 2;
  Arriving arriving(file, pieceSize);
  QXSTREAM* stream = arriving.stream();
  if (stream == nullptr) return 0;

  // The header parser does not resume, so the header is there from the start.
  OwnedHeader header;
  if (parseOwnHeader(stream, ZOLJPEG_OWNER_CALLER, header) != ZOLERR_OK) return 0;
  arriving.startArriving();

  OwnedBaseline baseline;
  OwnedProgressive progressive;
  OwnedSeqDec decoder;
  if (header->progressive != 0) {
    if (seqdec_jpeg_progressive_create(stream, header.get(), progressive.receive()) != ZOLERR_OK ||
        zolseqdec_jpegCreate(&owner.proc, progressive.get(), header.get(), 1, 0, decoder.receive()) != ZOLERR_OK ||
        untilArrived(patience, [&] { return seqdec_jpeg_progressive_prepare(progressive.get(), nullptr); }) !=
            ZOLERR_OK)
      return 0;
  } else if (seqdec_jpeg_baseline_create(stream, header.get(), baseline.receive()) != ZOLERR_OK ||
             zolseqdec_jpegCreate(&owner.proc, baseline.get(), header.get(), 1, 0, decoder.receive()) != ZOLERR_OK) {
    return 0;
  }
  ZOLSEQDEC_STATUS status = ZOLSEQDEC_MORE;
  while (status == ZOLSEQDEC_MORE) {
    if (untilArrived(patience, [&] { return decoder->decode(decoder.get(), &status); }) == ZOLERR_NEED_MORE_DATA) break;
  }
  return 0;
}
