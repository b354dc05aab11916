// Writes small, valid inputs for each fuzz target, made in code, so that the fuzzers start from real pictures:
//   make_seeds FOLDER
// fills FOLDER/<target>/ for every target.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fotoquel/foundation/stream_kinds.h"
#include "fotoquel/jpeg/decoding_index.h"
#include "fotoquel/session/images.h"
#include "fotoquel/session/render.h"
#include "fotoquel/session/tuning.h"
#include "session/handles.h"

using namespace fotoquel;
using Bytes = std::vector<uint8_t>;

namespace {

struct Size {
  int width;
  int height;
};

// Keep both sides under 128: wbmpOf writes each as one byte, and WBMP reads a set top bit as a
// sign that another byte follows. The 17 and 9 are multiples of neither 4 nor 8, so rows need
// padding and blocks are cut at the edges.
constexpr Size kSizes[] = {{1, 1}, {17, 9}, {40, 33}};

// The sum wraps at 256, and the same arguments give the same byte, so repeated runs make the same
// pictures. For example sample(17, 2, 1) is 153 + 10 + 80 + 19 = 262, stored as 6.
uint8_t sample(int x, int y, int channel) { return static_cast<uint8_t>(x * 9 + y * 5 + channel * 80 + (x ^ y)); }

void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Keeps only the low 16 bits, which put32le relies on when it passes its whole value for the first
// half.
void put16le(Bytes& out, uint32_t value) { out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8)}); }
void put32le(Bytes& out, uint32_t value) { put16le(out, value), put16le(out, value >> 16); }
void put32be(Bytes& out, uint32_t value) {
  out.insert(out.end(), {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
}

// JPEG, through the library's own encoder, in each sampling.

Bytes jpegOf(Size size, ORBA_COLORSPACING spacing) {
  OwnedImage image;
  OwnedSession session;
  UTIL_BUFFER out{};
  if (orba_createImage(nullptr, size.width, size.height, 0, UTIL_COLORMODE_ARGB8888, image.receive()) != ZOLERR_OK)
    return {};
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x)
      for (int c = 0; c < 4; ++c) image->buffer->data[y * image->scanline + 4 * x + c] = sample(x, y, c);
  // The chain stops at the first failure, and the sampling has to be set on the session before the
  // render that encodes with it. A failure gives an empty result, which seed() in main does not
  // write.
  if (orba_newSessionWithRaw(image.get(), session.receive()) != ZOLERR_OK ||
      orba_uthSetJpegColorspacing(session.get(), spacing) != ZOLERR_OK ||
      orba_renderToBuffer(session.get(), &out, 0, size.width, size.height, ORBA_OUTPUT_STRETCH, ORBA_IMAGEFORMAT_JPEG,
                          nullptr) != ZOLERR_OK) {
    oslmem_free(out.data);
    return {};
  }
  // The bytes are copied first, because the encoder's buffer is released on the next line.
  Bytes bytes(out.data, out.data + out.size);
  oslmem_free(out.data);
  return bytes;
}

std::vector<Bytes> jpegs() {
  constexpr ORBA_COLORSPACING kSpacings[] = {0x221111, 0x211111, 0x111111, 0x110000};
  std::vector<Bytes> files;
  for (const Size size : kSizes)
    for (const ORBA_COLORSPACING spacing : kSpacings) files.push_back(jpegOf(size, spacing));
  return files;
}

// Returns an empty vector when a step fails; main then still writes a jpeg_index input, with an
// index of length 0. The stream reads the caller's bytes in place, so `jpeg` must outlive the
// decoder.
Bytes fullIndexOf(const Bytes& jpeg) {
  UTIL_BUFFER file{static_cast<uint32_t>(jpeg.size()), const_cast<uint8_t*>(jpeg.data())};
  OwnedStream stream;
  VOSKEL_DECODER* decoder = nullptr;
  UTIL_BUFFER index{};
  Bytes bytes;
  if (qxstream_createBufferStream(&file, 0, stream.receive()) == ZOLERR_OK &&
      voskel_createDecoder(stream.get(), nullptr, 0, &decoder) == ZOLERR_OK &&
      voskel_getFullIndex(decoder, &index) == ZOLERR_OK)
    bytes.assign(index.data, index.data + index.size);
  oslmem_free(index.data);
  // The decoder works on the stream, so it is destroyed here, before the stream's owner releases
  // that at the end of the function.
  voskel_destroyDecoder(decoder);
  return bytes;
}

// PNG, with stored deflate blocks.

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  // Inverting on the way in and out lets a caller pass an earlier result as `crc` and continue
  // over more data.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The length counts `data` alone, while the CRC covers the four letters of the type as well, hence
// the joined body.
void chunk(Bytes& png, const char* type, const Bytes& data) {
  put32be(png, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32be(png, crc32(body.data(), body.size()));
}

Bytes zlibStored(const Bytes& raw) {
  Bytes out{0x78, 0x01};
  constexpr size_t kMostStored = 65535;
  size_t at = 0;
  // The body runs at least once, so that even empty input gets the final block that deflate
  // requires.
  do {
    const size_t count = std::min(kMostStored, raw.size() - at);
    // Bit 0 marks the last block and the two type bits stay 0 for "stored". The remaining bits pad
    // to the byte boundary at which the length and its complement must start.
    out.push_back(at + count == raw.size() ? 1 : 0);
    put16le(out, static_cast<uint32_t>(count));
    put16le(out, static_cast<uint32_t>(~count & 0xFFFF));
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + count);
    at += count;
  } while (at < raw.size());
  // Adler-32 of the uncompressed bytes. The 1 x 1 grey picture has the raw bytes 0, 0, so a stays
  // 1 and b reaches 2, which gives 0x00020001.
  uint32_t a = 1, b = 0;
  for (const uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
  put32be(out, b << 16 | a);
  return out;
}

// `channels` must match `colorType`: 1 for grey (0) and palette (3), 3 for RGB (2), 2 for grey
// with alpha (4), 4 for RGBA (6). Otherwise the rows have the wrong length for the header.
Bytes pngOf(Size size, uint8_t colorType, int channels) {
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put32be(header, size.width), put32be(header, size.height);
  header.insert(header.end(), {8, colorType, 0, 0, 0});
  chunk(png, "IHDR", header);
  // All 256 entries are written, so whatever byte sample() gives is a valid palette index.
  if (colorType == 3) {
    Bytes palette;
    for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {sample(i, 0, 0), sample(i, 0, 1), sample(i, 0, 2)});
    chunk(png, "PLTE", palette);
  }
  Bytes raw;
  for (int y = 0; y < size.height; ++y) {
    raw.push_back(static_cast<uint8_t>(y % 5));  // Every filter type, so that each is undone.
    // The samples are stored as if already filtered. Undoing filters 1 to 4 changes them, so the
    // decoded picture differs from sample(), but any byte is valid there.
    for (int x = 0; x < size.width; ++x)
      for (int c = 0; c < channels; ++c) raw.push_back(sample(x, y, c));
  }
  chunk(png, "IDAT", zlibStored(raw));
  chunk(png, "IEND", {});
  return png;
}

// GIF, with codes that never outgrow nine bits: a clear code before the table would widen them. The decode_gif target
// reads three bytes before the file, the frames that it shows in turn.

struct GifFrame {
  // `at` is a position kept in a Size: its width is the left edge and its height the top edge.
  Size at, size;
  uint8_t disposal;
  int transparent;  ///< -1 for none.
  bool localColors, interlaced;
};

void putGifFrame(Bytes& gif, const GifFrame& frame, int index) {
  const bool transparent = frame.transparent >= 0;
  // The disposal sits above the two lowest flag bits and the transparency flag is bit 0: disposal
  // 2 with a transparent colour gives 2 << 2 | 1 = 9. The 10, 0 is a delay of ten hundredths of a
  // second.
  gif.insert(gif.end(), {0x21, 0xF9, 4, uint8_t(frame.disposal << 2 | transparent), 10, 0,
                         uint8_t(transparent ? frame.transparent : 0), 0});
  gif.push_back(0x2C);
  put16le(gif, frame.at.width), put16le(gif, frame.at.height), put16le(gif, frame.size.width);
  put16le(gif, frame.size.height);
  // 0x87 announces a local table of 2^(7 + 1) = 256 colours, which the loop below must then
  // supply. For an interlaced frame only the flag changes; the rows are still written in plain
  // order, and the decoder spreads them out.
  gif.push_back(static_cast<uint8_t>((frame.localColors ? 0x87 : 0) | (frame.interlaced ? 0x40 : 0)));
  for (int i = 0; frame.localColors && i < 256; ++i) {
    gif.insert(gif.end(), {sample(i, 2, 2), sample(i, 2, 0), sample(i, 2, 1)});
  }
  gif.push_back(8);
  constexpr uint32_t kClear = 256, kEnd = 257, kCodesBeforeWider = 254;
  Bytes packed;
  uint32_t bits = 0, count = 0, sinceClear = 0;
  // Codes are packed from the lowest bit up, and fewer than 8 bits stay behind between calls. The
  // first code, 256, puts out a zero byte and leaves a single 1 bit waiting.
  auto emit = [&](uint32_t code) {
    bits |= code << count, count += 9;
    while (count >= 8) packed.push_back(static_cast<uint8_t>(bits)), bits >>= 8, count -= 8;
  };
  emit(kClear);
  for (int y = 0; y < frame.size.height; ++y)
    for (int x = 0; x < frame.size.width; ++x) {
      // The sample after a clear is not counted, so at most 254 follow one clear. A decoder adds
      // an entry for each code but the first, from 258 up to 510, and so never reaches the 512 at
      // which codes take ten bits.
      if (++sinceClear == kCodesBeforeWider) emit(kClear), sinceClear = 0;
      emit(sample(x + index, y, 3));
    }
  emit(kEnd);
  if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
  // GIF data comes in blocks of at most 255 bytes, each led by its length; the zero after the loop
  // ends them.
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t block = std::min<size_t>(255, packed.size() - at);
    gif.push_back(static_cast<uint8_t>(block));
    gif.insert(gif.end(), packed.begin() + at, packed.begin() + at + block);
  }
  gif.push_back(0);
}

/// An animation whose frames keep, clear and restore what lies under them, with and without holes and colours of
/// their own, shown forward, forward past a frame, and back.
Bytes gifOf(Size size) {
  Bytes gif{1, 3, 2, 'G', 'I', 'F', '8', '9', 'a'};
  put16le(gif, size.width), put16le(gif, size.height);
  gif.insert(gif.end(), {0xF7, 0, 0});
  for (int i = 0; i < 256; ++i) gif.insert(gif.end(), {sample(i, 1, 0), sample(i, 1, 1), sample(i, 1, 2)});
  // Rounding the inner size up keeps it from being empty at 1 x 1, and it still fits on the
  // screen: for 17 x 9 it is 9 x 5 at (4, 2).
  const Size inner{(size.width + 1) / 2, (size.height + 1) / 2}, corner{size.width / 4, size.height / 4};
  const GifFrame frames[] = {{{0, 0}, size, 1, -1, false, false},
                             {corner, inner, 2, 7, true, false},
                             {corner, inner, 3, -1, false, true},
                             {{0, 0}, size, 1, 3, false, false}};
  for (int i = 0; i < 4; ++i) putGifFrame(gif, frames[i], i);
  gif.push_back(0x3B);
  return gif;
}

// BMP of 24 bits, bottom up.

Bytes bmpOf(Size size) {
  // Rows are padded to a multiple of four bytes: 17 pixels take 51 bytes, so 52 are stored.
  const uint32_t row = (size.width * 3 + 3) & ~3u, pixels = row * size.height;
  Bytes bmp{'B', 'M'};
  put32le(bmp, 54 + pixels), put32le(bmp, 0), put32le(bmp, 54);
  put32le(bmp, 40), put32le(bmp, size.width), put32le(bmp, size.height);
  put16le(bmp, 1), put16le(bmp, 24);
  // Of the six remaining header fields only the second, the size of the pixel data, is set.
  for (int i = 0; i < 6; ++i) put32le(bmp, i == 1 ? pixels : 0);
  for (int y = size.height - 1; y >= 0; --y) {
    for (int x = 0; x < size.width; ++x) bmp.insert(bmp.end(), {sample(x, y, 2), sample(x, y, 1), sample(x, y, 0)});
    bmp.resize(bmp.size() + row - size.width * 3);
  }
  return bmp;
}

Bytes wbmpOf(Size size) {
  Bytes wbmp{0, 0, static_cast<uint8_t>(size.width), static_cast<uint8_t>(size.height)};
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; x += 8) wbmp.push_back(sample(x, y, 0));
  return wbmp;
}

// TIFF, little-endian, RGB in one uncompressed strip.

Bytes tiffOf(Size size) {
  const uint32_t pixels = size.width * size.height * 3;
  // kEntries must equal the number of entry() calls below, since the offsets follow from it: the
  // bit depths lie at 8 + 2 + 108 + 4 = 122 and the pixels at 128.
  constexpr uint32_t kEntries = 9, kDirectory = 8, kBitsAt = kDirectory + 2 + kEntries * 12 + 4;
  const uint32_t dataAt = kBitsAt + 6;
  Bytes tiff{'I', 'I', 42, 0};
  put32le(tiff, kDirectory);
  put16le(tiff, kEntries);
  // Tags must be added in ascending order, as TIFF demands. Little-endian order lets a single
  // short be written as a 32-bit value, because its two bytes come first.
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    put16le(tiff, tag), put16le(tiff, type), put32le(tiff, count), put32le(tiff, value);
  };
  constexpr uint16_t kShort = 3, kLong = 4;
  entry(256, kLong, 1, size.width);
  entry(257, kLong, 1, size.height);
  // Three shorts need six bytes and do not fit in the four of the value field, so it holds their
  // offset instead.
  entry(258, kShort, 3, kBitsAt);
  entry(259, kShort, 1, 1);
  entry(262, kShort, 1, 2);
  entry(273, kLong, 1, dataAt);
  entry(277, kShort, 1, 3);
  entry(278, kLong, 1, size.height);
  entry(279, kLong, 1, pixels);
  put32le(tiff, 0);
  put16le(tiff, 8), put16le(tiff, 8), put16le(tiff, 8);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) tiff.insert(tiff.end(), {sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)});
  return tiff;
}

// Camera calls, in the order in which camera_calls reads its choices.

enum CameraStep : uint8_t { kHdrRequest = 0, kAutoEnhance = 2, kContrast = 3, kLowlight = 4, kProperty = 5 };

/// A buffer of a gradient from `base`, with noise.
void putBuffer(Bytes& out, uint8_t base, uint8_t noise, uint8_t slope = 7) {
  // Mirrors Run::buffer: the 1 avoids its NULL case, then come base, dx, dy and noise. Keep
  // `slope` under 8 and `noise` under 64, the bounds it draws them with.
  out.insert(out.end(), {1, base, slope, 5, noise});
}

/// An HDR request over a picture of width x (width * 3 / 4), its chroma `gap` bytes behind its luma (under 256).
void putHdrRequest(Bytes& out, uint8_t mode, uint8_t width, uint8_t postviewWidth, uint8_t postviewHeight, uint8_t gap,
                   uint8_t base, uint8_t slope = 7) {
  // The fourth byte is nonzero so that hdrRequest derives the height from the width, 160 giving
  // 120. Widths up to 200 stand for themselves; larger ones select from kOddSides.
  out.insert(out.end(), {kHdrRequest, mode, width, 1, postviewWidth, postviewHeight});
  // hdrRequest subtracts 0x8000, so both output sides start as -1.
  put16le(out, 0x8000 - 1), put16le(out, 0x8000 - 1);
  if (gap == 0) {
    out.push_back(0);
  } else {
    out.insert(out.end(), {1, gap});
  }
  putBuffer(out, base, 12, slope);
  // Nonzero, so that the request itself is passed and not NULL.
  out.push_back(1);
}

/// Three exposures from `bases[0]` to `bases[2]`, a postview and the full picture, after setting the properties
/// `properties` (by their indexes in camera_calls) to "1". A slope of 1 keeps the frames nearly flat.
Bytes bracket(uint8_t gap, uint8_t width = 160, uint8_t postviewWidth = 80, uint8_t postviewHeight = 60,
              std::array<uint8_t, 3> bases = {20, 90, 170}, std::initializer_list<uint8_t> properties = {},
              uint8_t slope = 7) {
  // The index of "1" in kPropertyValues, not the value itself.
  constexpr uint8_t kOne = 2;
  Bytes calls;
  for (const uint8_t property : properties) calls.insert(calls.end(), {kProperty, property, kOne});
  for (const uint8_t base : bases) putHdrRequest(calls, 0, width, 0, 0, gap, base, slope);
  putHdrRequest(calls, 1, width, postviewWidth, postviewHeight, 0, 0, slope);
  putHdrRequest(calls, 2, width, postviewWidth, postviewHeight, 0, 0, slope);
  return calls;
}

/// A frame of 256 x 256 at ISO 1600, its chroma behind its luma.
Bytes denoise(uint8_t actionScreen) {
  // Both are choices, not values: 4 is the place of 1600 in kIsoValues, and 205 - 201 = 4 is the
  // place of 256 in kOddSides.
  constexpr uint8_t kIso1600 = 4, kSide256 = 205;
  Bytes calls{kAutoEnhance, 1, kIso1600, kSide256, kSide256, actionScreen, 0, 0};
  putBuffer(calls, 100, 40);
  calls.push_back(1);
  return calls;
}

Bytes toneSteps() {
  constexpr uint8_t kDotr = 1, kOne = 2;
  // Contrast and low light take just two sides and a buffer, so no closing byte follows as it does
  // in the other calls.
  Bytes calls{kProperty, kDotr, kOne, kContrast, 64, 48};
  putBuffer(calls, 10, 30);
  calls.insert(calls.end(), {kLowlight, 64, 48});
  putBuffer(calls, 10, 30);
  return calls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  int made = 0;
  // The counter is shared by all targets, so names are unique but not consecutive within one
  // folder.
  auto seed = [&](const char* target, const Bytes& bytes) {
    if (bytes.empty()) return;
    write(root / target, std::to_string(made++), bytes);
  };

  for (const Bytes& jpeg : jpegs()) {
    seed("decode_jpeg", jpeg);
    for (uint8_t scale = 0; scale < 4; ++scale) {
      // The target reads the second byte as 1 + 8 * byte, so the four scales get pieces of 1, 41,
      // 81 and 121 bytes.
      Bytes sequential{scale, static_cast<uint8_t>(scale * 5)};
      sequential.insert(sequential.end(), jpeg.begin(), jpeg.end());
      seed("jpeg_sequential", sequential);
    }
    const Bytes index = fullIndexOf(jpeg);
    // Kind 0 is IndexKind::Full. The length field has two bytes, so an index must stay under 65536
    // bytes; the check value written after it is used only for compressed indexes.
    Bytes handedIn{0};
    put16le(handedIn, static_cast<uint32_t>(index.size()));
    handedIn.insert(handedIn.end(), index.begin(), index.end());
    put32le(handedIn, 0);
    handedIn.insert(handedIn.end(), jpeg.begin(), jpeg.end());
    seed("jpeg_index", handedIn);
  }
  for (const Size size : kSizes) {
    seed("decode_png", pngOf(size, 0, 1));
    seed("decode_png", pngOf(size, 2, 3));
    seed("decode_png", pngOf(size, 3, 1));
    seed("decode_png", pngOf(size, 4, 2));
    seed("decode_png", pngOf(size, 6, 4));
    seed("decode_gif", gifOf(size));
    seed("decode_bmp", bmpOf(size));
    seed("decode_wbmp", wbmpOf(size));
    seed("decode_tiff", tiffOf(size));
  }
  for (uint8_t script = 0; script < 8; ++script) {
    Bytes calls(64 + script * 32);
    // 37 is odd, so the bytes go through all 256 values before they repeat, and `script` shifts
    // where they start.
    for (size_t i = 0; i < calls.size(); ++i) calls[i] = static_cast<uint8_t>(i * 37 + script * 11);
    seed("session_calls", calls);
  }
  seed("camera_calls", bracket(0));
  seed("camera_calls", bracket(16));
  seed("camera_calls", bracket(7, 96, 8, 8));
  // Positions in kProperties of camera_calls; reordering that table changes what these seeds set.
  constexpr uint8_t kDotr = 1, kDebug = 3;
  seed("camera_calls", bracket(0, 128, 64, 48, {1, 4, 12}, {kDotr, kDebug}, 1));
  seed("camera_calls", denoise(0));
  seed("camera_calls", denoise(1));
  seed("camera_calls", toneSteps());
  std::printf("made %d seeds in %s\n", made, root.c_str());
  return 0;
}
