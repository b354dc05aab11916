// JPEG: decoding a whole picture, building the decoding index, decoding a region, and encoding; against libjpeg-turbo
// through its libjpeg interface, with fast upsampling.
#include <fotoquel/fotoquel.h>
#include <cstdio>
// After <cstdio>, which it needs.
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench/harness.h"

#ifdef FOTOQUEL_BENCH_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace bench {
namespace {

/// 512, or less on a small picture.
int regionSide(const Photo& photo) { return std::min({512, photo.width, photo.height}); }

// Marks the benchmark as failed and returns normally to the caller. TableReporter collects the
// message, and main then ends with a failure status.
void check(ZOLERROR result, benchmark::State& state, const char* what) {
  if (ZOL_FAILED(result)) {
    state.SkipWithError((std::string(what) + " failed with code " + std::to_string(result)).c_str());
  }
}

/// The peer's decoder, reading the photograph from memory into rows of A, R, G, B.
struct PeerDecoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};

  explicit PeerDecoder(const Photo& photo) {
    // info.err points at the errors member beside it, so the two have to live equally long and at
    // a fixed address. The standard handler prints the message and exits the process on a fatal
    // error, which is why the calls after it have no checks.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The library reads straight from photo.jpeg and copies nothing, so the photograph has to
    // outlive the decoder.
    jpeg_mem_src(&info, photo.jpeg.data(), photo.jpeg.size());
    jpeg_read_header(&info, TRUE);
    // These settings come after jpeg_read_header, which fills in the defaults for the output and
    // would overwrite them. They hold from jpeg_start_decompress on, which is left to the caller.
    info.out_color_space = JCS_EXT_ARGB;
    // Repeats chroma samples instead of interpolating them.
    info.do_fancy_upsampling = FALSE;
    info.dct_method = JDCT_ISLOW;
  }
  // Valid after a finished, an aborted or a barely begun decode.
  ~PeerDecoder() { jpeg_destroy_decompress(&info); }

  // Reads the next count rows, stride bytes apart. The decoder has to be started, and count must
  // not exceed the rows that are left, since the loop ends when done reaches count.
  void readRows(uint8_t* pixels, size_t stride, JDIMENSION count) {
    JSAMPROW rows[16];
    for (JDIMENSION done = 0; done < count;) {
      const JDIMENSION want = std::min<JDIMENSION>(count - done, 16);
      for (JDIMENSION i = 0; i < want; ++i) rows[i] = pixels + (done + i) * stride;
      // The library may deliver fewer rows than asked for, so done moves by what came back and the
      // next turn asks for the rest. 3000 rows need at least 187 batches of 16 and one of 8.
      done += jpeg_read_scanlines(&info, rows, want);
    }
  }
};

void peerDecode(benchmark::State& state, const Photo& photo) {
  std::vector<uint8_t> pixels(photo.argb.size());
  for (auto _ : state) {
    // A new decoder for every pass, so the time includes parsing the header, as oursDecode
    // includes opening a session.
    PeerDecoder decoder(photo);
    jpeg_start_decompress(&decoder.info);
    // output_height is set by jpeg_start_decompress, so it is read after that call.
    decoder.readRows(pixels.data(), size_t(photo.width) * 4, decoder.info.output_height);
    jpeg_finish_decompress(&decoder.info);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void peerRegion(benchmark::State& state, const Photo& photo) {
  const int side = regionSide(photo);
  // Room for rows twice as wide as the region, because the crop below may widen them.
  std::vector<uint8_t> pixels(size_t(side) * side * 4 * 2);
  for (auto _ : state) {
    PeerDecoder decoder(photo);
    jpeg_start_decompress(&decoder.info);
    JDIMENSION x = JDIMENSION(photo.width - side) / 2, width = JDIMENSION(side);
    // The library moves x left to a block boundary and widens width to match. On a 4:2:0 picture
    // 3000 wide, x = 1244 becomes 1232 and width 512 becomes 524. The call belongs between the
    // start of decoding and the first row.
    jpeg_crop_scanline(&decoder.info, &x, &width);
    jpeg_skip_scanlines(&decoder.info, JDIMENSION(photo.height - side) / 2);
    // The stride follows the width that came back from the crop, not side.
    decoder.readRows(pixels.data(), size_t(width) * 4, JDIMENSION(side));
    // The rows below the region are never read, and jpeg_finish_decompress would treat that as an
    // error; aborting ends the decode early.
    jpeg_abort_decompress(&decoder.info);
    benchmark::DoNotOptimize(pixels.data());
  }
}

void peerEncode(benchmark::State& state, const Photo& photo) {
  // Twice the size of the photograph's own file plus 64 KiB, so that the destination seldom has to
  // grow while the clock runs.
  unsigned long capacity = photo.jpeg.size() * 2 + 65536;
  auto* out = static_cast<unsigned char*>(std::malloc(capacity));
  for (auto _ : state) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // length goes in as the room in the buffer and comes out as the bytes written, so it is set
    // again for every pass.
    unsigned long length = capacity;
    jpeg_mem_dest(&info, &out, &length);
    info.image_width = JDIMENSION(photo.width);
    info.image_height = JDIMENSION(photo.height);
    info.input_components = 4;
    // Set before jpeg_set_defaults, which derives the colour space and sampling of the file from
    // it.
    info.in_color_space = JCS_EXT_ARGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    JSAMPROW rows[16];
    // next_scanline is the library's own count and moves on with each write, so the loop keeps no
    // index. The last batch is whatever is left under 16.
    while (info.next_scanline < info.image_height) {
      const JDIMENSION count = std::min<JDIMENSION>(16, info.image_height - info.next_scanline);
      for (JDIMENSION i = 0; i < count; ++i) {
        // The library's row type is not const, although compression just reads the rows.
        rows[i] = const_cast<uint8_t*>(&photo.argb[size_t(info.next_scanline + i) * photo.width * 4]);
      }
      jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (length > capacity) capacity = length;  // The destination grew it.
    // The size of the file, shown beside the time, so that the speed of two encoders can be judged
    // at the size each one produced.
    state.counters["bytes"] = double(length);
  }
  std::free(out);
}

/// The photograph's bytes as a buffer of the library's, for its memory streams.
struct JpegBuffer {
  // Borrows the photograph's bytes and owns nothing: the photograph has to outlive it, and data
  // must not be freed or written through it.
  UTIL_BUFFER buffer;
  explicit JpegBuffer(const Photo& photo)
      : buffer{uint32_t(photo.jpeg.size()), const_cast<uint8_t*>(photo.jpeg.data())} {}
};

void oursDecode(benchmark::State& state, const Photo& photo) {
  JpegBuffer jpeg(photo);
  // The pixels and the image around them are made once, before the clock starts, so a pass does
  // not pay for the output buffer.
  UTIL_BUFFER* pixels = nullptr;
  ZOLIMAGE* image = nullptr;
  check(util_createBuffer(uint32_t(photo.argb.size()), &pixels), state, "util_createBuffer");
  check(util_createImage(pixels, photo.width, photo.height, 0, UTIL_COLORMODE_ARGB8888, &image), state,
        "util_createImage");
  for (auto _ : state) {
    // Opening and closing the session is part of the timed work.
    ORBA_SESSION* session = nullptr;
    check(orba_newSessionWithBuffer(&jpeg.buffer, ORBA_IMAGEFORMAT_JPEG, &session), state, "orba_newSessionWithBuffer");
    // The target has the photograph's own sides, so the stretch has no other size to reach.
    check(orba_renderAsRawToBuffer(session, image, ORBA_OUTPUT_STRETCH, nullptr), state, "orba_renderAsRawToBuffer");
    orba_destroySession(session);
    benchmark::DoNotOptimize(image->buffer->data);
  }
  util_destroyImage(image);
}

// A stream over the JPEG bytes and a decoder on top of it. result holds the first failure: if the
// stream fails, no decoder is created and decoder stays null. Callers check result before they use
// the decoder.
struct OurDecoder {
  QXSTREAM* stream = nullptr;
  VOSKEL_DECODER* decoder = nullptr;
  ZOLERROR result;

  explicit OurDecoder(UTIL_BUFFER* jpeg) {
    result = qxstream_createBufferStream(jpeg, 0, &stream);
    if (!ZOL_FAILED(result)) result = voskel_createDecoder(stream, nullptr, 0, &decoder);
  }
  ~OurDecoder() {
    // The decoder was created on the stream, so it goes first.
    voskel_destroyDecoder(decoder);
    qxstream_destroy(stream);
  }
};

void oursIndex(benchmark::State& state, const Photo& photo) {
  JpegBuffer jpeg(photo);
  for (auto _ : state) {
    // The decoder is new in every pass, because one that has been prepared already would have its
    // index. Creating the stream and the decoder is therefore timed too.
    OurDecoder decoder(&jpeg.buffer);
    check(decoder.result, state, "voskel_createDecoder");
    check(voskel_prepareDecoder(decoder.decoder, nullptr), state, "voskel_prepareDecoder");
  }
}

void oursRegion(benchmark::State& state, const Photo& photo) {
  JpegBuffer jpeg(photo);
  OurDecoder decoder(&jpeg.buffer);
  check(decoder.result, state, "voskel_createDecoder");
  // The index is built once, before the loop, so the passes time the region alone.
  check(voskel_prepareDecoder(decoder.decoder, nullptr), state, "voskel_prepareDecoder");
  const int side = regionSide(photo);
  QXBITMAP* target = nullptr;
  check(qxbitmap_create(side, side, UTIL_COLORMODE_ARGB8888, &target), state, "qxbitmap_create");
  // The same centred square as in peerRegion: on 4000 x 3000 it is 512 x 512 from (1744, 1244).
  const UTIL_RECT rect{(photo.width - side) / 2, (photo.height - side) / 2, side, side};
  uint32_t cacheSize = 64;
  for (auto _ : state) {
    state.PauseTiming();
    // Flips between 64 and 65, so every pass sets a size different from the one before. Setting
    // the same size again would not give the cold cache that the row promises.
    cacheSize ^= 1;  // A cache of another size starts empty.
    check(voskel_setCacheSize(decoder.decoder, cacheSize, 1), state, "voskel_setCacheSize");
    state.ResumeTiming();
    check(voskel_getRegionScaledClipped(decoder.decoder, &rect, 1, target), state, "voskel_getRegionScaledClipped");
    benchmark::DoNotOptimize(target->planes[0].data);
  }
  qxbitmap_destroy(target);
}

/// The photograph's pixels as an argb8888 image, and room for its JPEG, for the encoding rows.
struct EncodeInput {
  ZOLIMAGE* image = nullptr;
  UTIL_BUFFER out{};

  // out gets its size here and its memory at the end of the body. A file of 4,000,000 bytes gives
  // 8,065,536 bytes of room.
  EncodeInput(benchmark::State& state, const Photo& photo) : out{uint32_t(photo.jpeg.size() * 2 + 65536), nullptr} {
    UTIL_BUFFER* pixels = nullptr;
    check(util_createBuffer(uint32_t(photo.argb.size()), &pixels), state, "util_createBuffer");
    std::copy(photo.argb.begin(), photo.argb.end(), pixels->data);
    check(util_createImage(pixels, photo.width, photo.height, 0, UTIL_COLORMODE_ARGB8888, &image), state,
          "util_createImage");
    out.data = static_cast<uint8_t*>(oslmem_alloc(out.size));
  }
  ~EncodeInput() {
    oslmem_free(out.data);
    util_destroyImage(image);
  }
  // The destructor frees the buffer and the image, so a copy would release both twice.
  EncodeInput(const EncodeInput&) = delete;
  EncodeInput& operator=(const EncodeInput&) = delete;
};

void oursEncode(benchmark::State& state, const Photo& photo) {
  EncodeInput input(state, photo);
  ZOLIMAGE* const image = input.image;
  UTIL_BUFFER& out = input.out;
  for (auto _ : state) {
    QXSTREAM* stream = nullptr;
    QXENCODER* encoder = nullptr;
    // A new stream over the same buffer, so every pass writes from offset 0 over the output of the
    // last.
    check(qxstream_createBufferStream(&out, 0, &stream), state, "qxstream_createBufferStream");
    check(qxvoskel_createEncoder(stream, &encoder), state, "qxvoskel_createEncoder");
    check(qxencoder_encodeImage(encoder, image), state, "qxencoder_encodeImage");
    qxencoder_destroy(encoder);
    uint32_t length = 0;
    // The stream's position after the encoder is gone is the length of the file, so it has to be
    // read before the stream is destroyed.
    qxstream_tell(stream, &length);
    state.counters["bytes"] = double(length);
    qxstream_destroy(stream);
  }
}

/// Raw pixels through an editing session, at its default quality of 0.9 and its 4:2:0, into a buffer in memory.
void oursSessionEncode(benchmark::State& state, const Photo& photo) {
  EncodeInput input(state, photo);
  ZOLIMAGE* const image = input.image;
  UTIL_BUFFER& out = input.out;
  const uint32_t capacity = out.size;
  for (auto _ : state) {
    ORBA_SESSION* session = nullptr;
    // size is the room on the way in and the file's length on the way out. Without this line the
    // second pass would offer just as many bytes as the first one wrote.
    out.size = capacity;
    check(orba_newSessionWithRaw(image, &session), state, "orba_newSessionWithRaw");
    check(orba_renderToBuffer(session, &out, 0, photo.width, photo.height, ORBA_OUTPUT_STRETCH, ORBA_IMAGEFORMAT_JPEG,
                              nullptr),
          state, "orba_renderToBuffer");
    orba_destroySession(session);
    state.counters["bytes"] = double(out.size);
  }
}

#ifdef FOTOQUEL_BENCH_TURBOJPEG
void peerTurboEncode(benchmark::State& state, const Photo& photo) {
  tjhandle handle = tjInitCompress();
  // The largest size that a 4:2:0 JPEG of these sides can take, which TJFLAG_NOREALLOC below
  // relies on: the library then writes into this buffer and does not replace it.
  unsigned long capacity = tjBufSize(photo.width, photo.height, TJSAMP_420);
  auto* out = tjAlloc(int(capacity));
  for (auto _ : state) {
    unsigned long length = capacity;
    if (tjCompress2(handle, photo.argb.data(), photo.width, photo.width * 4, photo.height, TJPF_ARGB, &out, &length,
                    TJSAMP_420, 90, TJFLAG_NOREALLOC) != 0) {
      // The message belongs to the handle, so it is taken while the handle is still open.
      state.SkipWithError(tjGetErrorStr2(handle));
      break;
    }
    state.counters["bytes"] = double(length);
  }
  tjFree(out);
  tjDestroy(handle);
}
#endif

}  // namespace

void registerJpegRows(const Photo& photo) {
  // Registers our side and the peer's side of a row under one prefix. The two functions are
  // captured by value, as the parameters are gone when the benchmarks run; photo is a reference
  // and has to stay alive until then.
  const auto both = [&](const std::string& row, auto ours, auto peer) {
    addBenchmark(row + "/fotoquel", [&photo, ours](benchmark::State& state) { ours(state, photo); });
    addBenchmark(row + "/libjpeg-turbo", [&photo, peer](benchmark::State& state) { peer(state, photo); });
  };
  both("jpeg_decode", oursDecode, peerDecode);
  // The peer has no index to build, so a whole decode stands against ours.
  both("jpeg_index", oursIndex, peerDecode);
  both("jpeg_region", oursRegion, peerRegion);
  both("jpeg_encode", oursEncode, peerEncode);
  // Registered apart from the others because its peer needs the TurboJPEG header. Without it this
  // side still runs, and the peer's column says "not run".
  addBenchmark("jpeg_session_encode/fotoquel", [&photo](benchmark::State& state) { oursSessionEncode(state, photo); });
#ifdef FOTOQUEL_BENCH_TURBOJPEG
  addBenchmark("jpeg_session_encode/tjCompress2", [&photo](benchmark::State& state) { peerTurboEncode(state, photo); });
#endif
  // Reach 1.5 bounds our time over the peer's: 30 ms against 25 ms is 1.2 and meets it, 40 ms is
  // 1.6 and does not.
  addRow({"JPEG decode to argb8888 (`orba_renderAsRawToBuffer`)", "jpeg_decode/fotoquel", "jpeg_decode/libjpeg-turbo",
          "libjpeg-turbo, fast upsampling", 1.5, "at most 1.5 x"});
  addRow({"building the decoding index", "jpeg_index/fotoquel", "jpeg_index/libjpeg-turbo",
          "libjpeg-turbo, whole decode", 1.0, "at most 1 x"});
  addRow({"512 x 512 region at the centre, index built, cache cold", "jpeg_region/fotoquel",
          "jpeg_region/libjpeg-turbo", "libjpeg-turbo, skip and crop", 0.125, "at most 1/8"});
  addRow({"JPEG encode from argb8888, quality 90, 4:2:0", "jpeg_encode/fotoquel", "jpeg_encode/libjpeg-turbo",
          "libjpeg-turbo", 1.5, "at most 1.5 x"});
  addRow({"JPEG encode through a session from raw argb8888, quality 0.9, 4:2:0", "jpeg_session_encode/fotoquel",
          "jpeg_session_encode/tjCompress2", "libjpeg-turbo `tjCompress2`", 1.0, "at most 1 x"});
}

}  // namespace bench
