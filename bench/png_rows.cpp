// PNG: decoding the photograph, saved by libpng as RGB at its default settings, against libpng itself.
#include <fotoquel/fotoquel.h>
#include <png.h>

#include <cstring>

#include "bench/harness.h"

namespace bench {
namespace {

// The state of a read from memory. libpng carries one user pointer, so the bytes and the position
// in them travel together.
struct Cursor {
  const std::vector<uint8_t>* bytes;
  size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in peerPng, so the copy below never runs
  // past the end.
  if (cursor->position + count > cursor->bytes->size()) png_error(png, "read past the end");
  std::memcpy(out, cursor->bytes->data() + cursor->position, count);
  cursor->position += count;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void peerPng(benchmark::State& state, const Photo& photo) {
  std::vector<uint8_t> rgb(size_t(photo.width) * photo.height * 3);
  std::vector<png_bytep> rows(size_t(photo.height));
  // libpng writes through one pointer per row, all into the single block rgb. At a width of 640,
  // row 2 begins at byte 3840.
  for (int y = 0; y < photo.height; ++y) rows[size_t(y)] = &rgb[size_t(y) * photo.width * 3];
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Cursor cursor{&photo.png};
    // An error in the calls below lands here a second time with a nonzero value. What is used
    // afterwards was set before setjmp, so it is still valid, and both branches go on to the
    // destroy call.
    if (setjmp(png_jmpbuf(png)) != 0) {
      state.SkipWithError("libpng failed");
    } else {
      png_set_read_fn(png, &cursor, readFromMemory);
      png_read_info(png, info);
      // No transformations are set: encodePng writes 8-bit RGB, which fits rows of three bytes a
      // pixel as it is.
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(rgb.data());
  }
}

void oursPng(benchmark::State& state, const Photo& photo) {
  UTIL_BUFFER bytes{uint32_t(photo.png.size()), const_cast<uint8_t*>(photo.png.data())};
  for (auto _ : state) {
    ZOLCRT* crt = nullptr;
    QXSTREAM* stream = nullptr;
    ZOLPNG_DECODER* decoder = nullptr;
    // Each step runs only if those before it succeeded, so result keeps the first failure.
    // Creating and destroying the context, stream and decoder is part of each timed pass, as it is
    // for libpng's structures in peerPng.
    ZOLERROR result = zolcrt_create(&crt);
    if (!ZOL_FAILED(result)) result = qxstream_createBufferStream(&bytes, 0, &stream);
    if (!ZOL_FAILED(result)) result = zolpng_createDecoder(crt, stream, &decoder);
    if (!ZOL_FAILED(result)) result = zolpng_decodeImage(crt, decoder);
    if (ZOL_FAILED(result)) state.SkipWithError(("decoding failed with code " + std::to_string(result)).c_str());
    benchmark::DoNotOptimize(zolpng_getImage(decoder));
    zolpng_destroyDecoder(decoder);
    qxstream_destroy(stream);
    zolcrt_destroy(crt);
  }
}

}  // namespace

std::vector<uint8_t> encodePng(const Photo& photo) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) fail("libpng cannot write the photograph");
  png_set_write_fn(png, &out, writeToMemory, nullptr);
  png_set_IHDR(png, info, png_uint_32(photo.width), png_uint_32(photo.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(photo.width) * 3);
  for (int y = 0; y < photo.height; ++y) {
    const uint8_t* argb = &photo.argb[size_t(y) * photo.width * 4];
    // The source pixel is alpha, red, green, blue; the 1 steps over alpha. For x = 2, bytes 9 to
    // 11 of the source row go to bytes 6 to 8.
    for (int x = 0; x < photo.width; ++x) std::memcpy(&row[size_t(x) * 3], argb + x * 4 + 1, 3);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Fills photo.png, which both benchmarks read, and so takes the photograph as mutable. Encoding
// happens once, here, outside the timed passes.
void registerPngRows(Photo& photo) {
  photo.png = encodePng(photo);
  addBenchmark("png_decode/fotoquel", [&photo](benchmark::State& state) { oursPng(state, photo); });
  addBenchmark("png_decode/libpng", [&photo](benchmark::State& state) { peerPng(state, photo); });
  addRow(
      {"PNG decode of the same picture", "png_decode/fotoquel", "png_decode/libpng", "libpng", 0.4, "at most 0.4 x"});
}

}  // namespace bench
