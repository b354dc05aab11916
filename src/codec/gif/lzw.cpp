// Decompressing the indices of one GIF frame.
#include "codec/framework/reading.h"
#include "codec/gif/decoder.h"

using namespace fotoquel;
using namespace fotoquel::gif;

struct ZOLGIF_LZW {
  /// A string is its prefix and one more pixel. Knowing its length, it can be written in place from its end.
  struct String {
    uint16_t prefix;
    uint16_t length;
    uint8_t last;
  };

  OwnedArray<String> table;
  uint32_t minCodeSize = 0;
  uint8_t pixelMask = UINT8_MAX;

  uint32_t clearCode() const { return 1u << minCodeSize; }
};

namespace {

constexpr uint32_t kNoCode = UINT32_MAX;

/// Turns codes into pixels.
class Expander {
 public:
  Expander(const ZOLGIF_LZW& lzw, uint8_t* dest, uint32_t pixelCount, size_t pixelBytes)
      : table_(lzw.table.span()),
        minCodeSize_(lzw.minCodeSize),
        clearCode_(lzw.clearCode()),
        out_(dest),
        remaining_(pixelCount),
        pixelBytes_(pixelBytes) {
    clear();
  }

  /// ZOLERR_FINISHED at the end code.
  ZOLERROR feed(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
      bits_ |= uint32_t{byte} << bitCount_;
      for (bitCount_ += 8; bitCount_ >= codeSize_;) {
        const uint32_t code = bits_ & ((1u << codeSize_) - 1);
        bits_ >>= codeSize_;
        bitCount_ -= codeSize_;
        if (const ZOLERROR result = take(code); result != ZOLERR_OK) return result;
      }
    }
    return ZOLERR_OK;
  }

  uint32_t remaining() const { return remaining_; }
  void clearRemaining() const { std::fill_n(out_, remaining_ * pixelBytes_, 0); }

 private:
  uint32_t endCode() const { return clearCode_ + 1; }

  void clear() {
    nextCode_ = endCode() + 1;
    codeSize_ = minCodeSize_ + 1;
    previous_ = kNoCode;
  }

  ZOLERROR take(uint32_t code) {
    if (code == endCode()) return ZOLERR_FINISHED;
    if (code == clearCode_) {
      clear();
      return ZOLERR_OK;
    }
    if (previous_ == kNoCode) {
      if (code >= nextCode_ || remaining_ == 0) return ZOLERR_DOES_NOT_FIT;
      ZOL_TRY(putString(code));
    } else {
      if (code > nextCode_) return ZOLERR_DOES_NOT_FIT;
      // The new string ends as this code's string begins; a code for that very string begins as the previous one.
      ZOLGIF_LZW::String* const added = addString();
      ZOL_TRY(putString(code));
      if (added != nullptr) added->last = first_;
    }
    previous_ = code;
    return ZOLERR_OK;
  }

  /// NULL when the table is full.
  ZOLGIF_LZW::String* addString() {
    if (nextCode_ >= table_.size()) return nullptr;
    ZOLGIF_LZW::String& added = table_[nextCode_++];
    added = {static_cast<uint16_t>(previous_), static_cast<uint16_t>(table_[previous_].length + 1), first_};
    if (nextCode_ == 1u << codeSize_ && codeSize_ < kMaxCodeBits) ++codeSize_;
    return &added;
  }

  ZOLERROR putString(uint32_t code) {
    if (remaining_ == 0) return ZOLERR_CORRUPT_DATA;
    uint32_t length = table_[code].length;
    if (length > remaining_) {
      // The pixels beyond the frame are dropped, as encoders may send a few more: the string's start fills it.
      for (; length > remaining_; --length) code = table_[code].prefix;
    }
    for (size_t i = length; i-- > 0;) {
      const ZOLGIF_LZW::String string = table_[code];
      out_[i * pixelBytes_] = string.last;
      code = string.prefix;
    }
    first_ = *out_;
    out_ += length * pixelBytes_;
    remaining_ -= length;
    return ZOLERR_OK;
  }

  std::span<ZOLGIF_LZW::String> table_;
  uint32_t minCodeSize_;
  uint32_t clearCode_;
  uint8_t* out_;
  uint32_t remaining_;
  size_t pixelBytes_;

  uint32_t bits_ = 0;
  uint32_t bitCount_ = 0;
  uint32_t codeSize_ = 0;
  uint32_t nextCode_ = 0;
  uint32_t previous_ = kNoCode;
  uint8_t first_ = 0;  ///< Of the previous string.
};

struct FrameReader {
  std::optional<Expander> expander;
  uint8_t blockSize = 0;

  /// Only the end code ends the data; a sub-block of size 0 is merely empty.
  ZOLERROR read(QXSTREAM* stream) {
    while (true) {
      while (blockSize == 0) ZOL_TRY(readExactly(stream, bytesOf(blockSize)));
      ReadLock lock(stream);
      const ZOLERROR locked = lock.acquire(blockSize);
      if (locked != ZOLERR_END_OF_STREAM) ZOL_TRY(locked);
      // A local copy stays in registers, whereas each pixel written could change a member.
      Expander local = *expander;
      const ZOLERROR fed = local.feed(lock.bytes());
      expander = local;
      lock.consume();
      blockSize = 0;
      if (fed != ZOLERR_OK) return fed == ZOLERR_FINISHED ? ZOLERR_OK : fed;
      ZOL_TRY(locked);
    }
  }
};

}  // namespace

ZOLERROR zolgif_createLzw(uint32_t capacity, ZOLGIF_LZW** lzw) {
  if (lzw == nullptr) return ZOLERR_BAD_ARGUMENT;
  *lzw = nullptr;
  Owned<ZOLGIF_LZW> made = allocate<ZOLGIF_LZW>();
  if (!made) return ZOLERR_NO_MEMORY;
  ZOL_TRY(made->table.allocateZeroed(capacity));
  *lzw = made.release();
  return ZOLERR_OK;
}

void zolgif_destroyLzw(ZOLGIF_LZW* lzw) { destroy(lzw); }

ZOLERROR zolgif_resetLzwTables(ZOLGIF_LZW* lzw) {
  if (lzw == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (lzw->clearCode() >= lzw->table.size()) return ZOLERR_CORRUPT_DATA;
  // Longer strings are made of these, so masking here keeps every pixel inside the colour table.
  for (uint32_t i = 0; i < lzw->clearCode(); ++i) {
    lzw->table[i] = {.length = 1, .last = static_cast<uint8_t>(i & lzw->pixelMask)};
  }
  return ZOLERR_OK;
}

ZOLERROR zolgif_startLzwDecoding(ZOLCRT* crt, ZOLGIF_DECODER* decoder, uint32_t frame) {
  if (crt == nullptr || decoder == nullptr || frame >= decoder->frames.size()) return ZOLERR_BAD_ARGUMENT;
  const ZOLGIF_IMAGE& image = *decoder->frames[frame];
  uint8_t codeSize = 0;
  ZOL_TRY(resume<RandomReader>(crt, [&](RandomReader& reader) {
    return reader.at(decoder->stream, image.dataPosition,
                     [&] { return readExactly(decoder->stream, bytesOf(codeSize)); });
  }));
  if (codeSize >= kMaxCodeBits) return ZOLERR_DOES_NOT_FIT;
  decoder->lzw->minCodeSize = codeSize;
  decoder->lzw->pixelMask = static_cast<uint8_t>((1u << image.indexBits) - 1);
  return ZOLERR_OK;
}

ZOLERROR zolgif_lzwDecode(ZOLCRT* crt, ZOLGIF_DECODER* decoder, uint8_t* dest, uint32_t* remaining) {
  if (crt == nullptr || decoder == nullptr || dest == nullptr || remaining == nullptr) return ZOLERR_BAD_ARGUMENT;
  return resume<FrameReader>(crt, [&](FrameReader& reader) -> ZOLERROR {
    if (!reader.expander) {
      ZOL_TRY(zolgif_resetLzwTables(decoder->lzw.get()));
      reader.expander.emplace(*decoder->lzw, dest, *remaining, decoder->pixelBytes());
    }
    const ZOLERROR result = reader.read(decoder->stream);
    *remaining = reader.expander->remaining();
    if (result != ZOLERR_NEED_MORE_DATA) {
      reader.expander->clearRemaining();
      qxstream_abort(decoder->stream);
    }
    return result;
  });
}
