/*
 * Encodes and decodes JPEG through libjpeg and finds places in a file where tests can cut it or
 * insert markers. Errors inside libjpeg become a Refusal exception, which both reading functions
 * turn into an empty result; the encoder lets it through to the test. Decoded rows pass through
 * storePixel, which brings each of libjpeg's output colour spaces to four bytes with alpha first.
 */
#include "tests/support/jpeg_peer.h"

#include <cstdio>
// After the above, whose FILE it needs.
#include <jpeglib.h>

#include <algorithm>
#include <bit>

#include "pixel/color_forms.h"
#include "pixel/sampling_factors.h"

namespace fotoquel::test {
namespace {

struct Refusal {};

/// Throws on errors, and counts warnings in silence.
struct Errors : jpeg_error_mgr {
  Errors() {
    // Fills in every handler, so the two replacements must come after it. The standard handler
    // that counts warnings stays in place.
    jpeg_std_error(this);
    // libjpeg requires that error_exit does not return; throwing meets that.
    error_exit = [](j_common_ptr) { throw Refusal(); };
    output_message = [](j_common_ptr) {};
  }
};

// Points to its own errors member, so a copy would go on reporting to the original.
struct Decompressor : jpeg_decompress_struct {
  explicit Decompressor(std::span<const uint8_t> file) {
    // jpeg_create_decompress can already report errors, so the handler has to be set before it.
    err = &errors;
    jpeg_create_decompress(this);
    bytes = file;
  }
  ~Decompressor() { jpeg_destroy_decompress(this); }

  // Kept out of the constructor: when a bad header throws, the object is complete and its
  // destructor releases libjpeg's memory.
  void readHeader() {
    jpeg_mem_src(this, bytes.data(), bytes.size());
    jpeg_read_header(this, TRUE);
  }

  Errors errors;
  std::span<const uint8_t> bytes;
};

/// Collects the file in a vector, so that none of libjpeg's memory is freed through the watched heap.
struct Destination : jpeg_destination_mgr {
  Destination() {
    // Starts with no buffer at all, so the first one is made by the same growth step: 0 bytes grow
    // to 4096, then 4096 to 12288.
    init_destination = [](j_compress_ptr info) { info->dest->empty_output_buffer(info); };
    empty_output_buffer = [](j_compress_ptr info) -> boolean {
      auto& self = *static_cast<Destination*>(info->dest);
      // libjpeg calls this when the whole buffer is full, so all of it counts as used, whatever
      // free_in_buffer says. Resizing may move the vector, which is why the write pointer is set
      // anew.
      const size_t used = self.bytes.size();
      self.bytes.resize(2 * used + 4096);
      self.next_output_byte = self.bytes.data() + used;
      self.free_in_buffer = self.bytes.size() - used;
      return TRUE;
    };
    term_destination = [](j_compress_ptr info) {
      auto& self = *static_cast<Destination*>(info->dest);
      // Cuts off the unused tail, leaving exactly the file.
      self.bytes.resize(self.bytes.size() - self.free_in_buffer);
    };
  }

  Bytes bytes;
};

Argb colorOf(const Decompressor& info, const uint8_t* samples) {
  if (info.out_color_space == JCS_RGB) return {kOpaque, samples[0], samples[1], samples[2]};
  // Four-channel samples are CMYK. With an Adobe marker they are taken as inverted, so a sample
  // already says how much light remains; otherwise 55 of ink leaves 200 of light. Black then
  // scales each channel: 200 with a black light of 128 gives 200 * 128 / 255 = 100.
  const auto light = [&](int c) { return info.saw_Adobe_marker ? samples[c] : 255 - samples[c]; };
  const auto channel = [&](int c) { return static_cast<uint8_t>(light(c) * light(3) / 255); };
  return {kOpaque, channel(0), channel(1), channel(2)};
}

void storePixel(const Decompressor& info, const uint8_t* samples, bool asAyuv, uint8_t* pixel) {
  // The starting value is right for grey output, which the decoder leaves as it is only when AYUV
  // is wanted.
  std::array<uint8_t, 4> bytes{kOpaque, samples[0], kNeutralChroma, kNeutralChroma};
  if (info.out_color_space == JCS_YCbCr) {
    bytes = {kOpaque, samples[0], samples[1], samples[2]};
  } else if (info.out_color_space != JCS_GRAYSCALE) {
    const Argb color = colorOf(info, samples);
    bytes = asAyuv ? std::bit_cast<decltype(bytes)>(toAyuv(color)) : std::bit_cast<decltype(bytes)>(color);
  }
  std::ranges::copy(bytes, pixel);
}

}  // namespace

Bytes encodeWithLibjpeg(const Picture& picture, const JpegOptions& options) {
  Errors errors;
  Destination destination;
  jpeg_compress_struct info{};
  info.err = &errors;
  jpeg_create_compress(&info);
  info.dest = &destination;
  info.image_width = picture.width;
  info.image_height = picture.height;
  info.input_components = 4;
  // The X byte is skipped, so the picture's alpha plays no part.
  info.in_color_space = JCS_EXT_XRGB;
  jpeg_set_defaults(&info);
  // A factor of 0 for the second component marks a spacing without chroma.
  const bool grey = horizontalFactor(options.spacing, 1) == 0;
  // Sets default sampling factors for the components, so the loop below must follow it. It also
  // overrides the colour space that jpeg_set_defaults chose.
  jpeg_set_colorspace(&info, grey ? JCS_GRAYSCALE : options.rgb ? JCS_RGB : JCS_YCbCr);
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = static_cast<int>(horizontalFactor(options.spacing, c));
    info.comp_info[c].v_samp_factor = static_cast<int>(verticalFactor(options.spacing, c));
  }
  jpeg_set_quality(&info, options.quality, TRUE);
  info.restart_interval = options.restartInterval;
  info.optimize_coding = options.optimised;
  // The scan script depends on the number of components and their colour space, so both must be
  // settled by now.
  if (options.progressive) jpeg_simple_progression(&info);

  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < picture.height; ++y) {
    // libjpeg's row type is not const, but compression only reads from it.
    JSAMPROW row = const_cast<uint8_t*>(&picture.bytes[static_cast<size_t>(y) * picture.scanline()]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return destination.bytes;
}

PeerDecoding decodeWithLibjpeg(std::span<const uint8_t> file, UTIL_COLORMODE mode, int scale) try {
  Decompressor info(file);
  info.readHeader();
  const bool asAyuv = mode == UTIL_COLORMODE_AYUV4444;
  // Takes the stored YCbCr samples without a trip through RGB, whose rounding would blur a
  // comparison.
  if (asAyuv && info.jpeg_color_space == JCS_YCbCr) info.out_color_space = JCS_YCbCr;
  if (!asAyuv && info.jpeg_color_space == JCS_GRAYSCALE) info.out_color_space = JCS_RGB;
  // jpeg_read_header resets the decoding parameters and jpeg_start_decompress acts on them, so
  // changes belong between the two.
  info.do_fancy_upsampling = FALSE;
  info.do_block_smoothing = FALSE;
  info.scale_denom = scale;
  jpeg_start_decompress(&info);

  // The scaled output size is known only once decompression has started.
  Picture picture{static_cast<int>(info.output_width), static_cast<int>(info.output_height)};
  Bytes samples(info.output_width * info.output_components);
  for (int y = 0; y < picture.height; ++y) {
    JSAMPROW row = samples.data();
    jpeg_read_scanlines(&info, &row, 1);
    for (int x = 0; x < picture.width; ++x)
      storePixel(info, &row[x * info.output_components], asAyuv, &picture.at(x, y));
  }
  jpeg_finish_decompress(&info);
  return {picture, static_cast<int>(info.errors.num_warnings)};
} catch (const Refusal&) {
  return {};
}

std::vector<PeerCoefficients> readCoefficientsWithLibjpeg(std::span<const uint8_t> file) try {
  Decompressor info(file);
  info.readHeader();
  // Reads all scans to the end, so progressive files give their final coefficients too.
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  std::vector<PeerCoefficients> components;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& source = info.comp_info[c];
    PeerCoefficients component{static_cast<int>(source.width_in_blocks), static_cast<int>(source.height_in_blocks)};
    std::ranges::copy(source.quant_table->quantval, component.quantization.begin());
    for (int y = 0; y < component.blockRows; ++y) {
      // The row pointer holds only until the next access to the array, so its blocks are copied at
      // once.
      const JBLOCKROW row =
          *info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], y, 1, FALSE);
      for (int x = 0; x < component.blocksPerRow; ++x) component.blocks.push_back(std::to_array(row[x]));
    }
    components.push_back(component);
  }
  return components;
} catch (const Refusal&) {
  return {};
}

size_t codedDataPlace(std::span<const uint8_t> file, double share) {
  constexpr uint8_t kPrefix = 0xFF, kScan = 0xDA;
  // Matches 0xD0 to 0xD7.
  const auto isRestart = [](uint8_t marker) { return (marker & 0xF8) == 0xD0; };
  // The coded bytes of each scan: from behind its header to the first marker other than a restart.
  std::vector<std::pair<size_t, size_t>> scans;
  // Begins behind the two-byte start marker and hops from segment to segment.
  for (size_t at = 2; at + 4 <= file.size();) {
    const uint8_t marker = file[at + 1];
    // The stored length counts its own two bytes but not the marker. A segment at 2 with length 67
    // leads to 2 + 2 + 67 = 71.
    at += 2 + (size_t{file[at + 2]} << 8 | file[at + 3]);
    if (marker != kScan) continue;
    size_t end = at;
    // A 0xFF before 0 is a stuffed data byte, and one before another 0xFF is fill, so neither ends
    // the scan.
    while (end + 1 < file.size() &&
           !(file[end] == kPrefix && file[end + 1] != 0 && file[end + 1] != kPrefix && !isRestart(file[end + 1]))) {
      ++end;
    }
    scans.emplace_back(at, end);
    at = end;
  }
  size_t total = 0;
  for (const auto& [begin, end] : scans) total += end - begin;
  // With scans of 100 and 300 bytes, a share of 0.5 leaves 200: the first scan uses up 100, and
  // the place is 100 bytes into the second.
  auto left = static_cast<size_t>(share * static_cast<double>(total));
  for (const auto& [begin, end] : scans) {
    if (left < end - begin) {
      size_t place = begin + left;
      while (file[place - 1] == kPrefix) ++place;
      return place;
    }
    left -= end - begin;
  }
  // A share of 1 lies within no scan and gives the end of the file, behind any closing markers.
  return file.size();
}

Bytes withMarkerAt(std::span<const uint8_t> file, size_t place, uint8_t marker) {
  Bytes marked(file.begin(), file.begin() + static_cast<ptrdiff_t>(place));
  marked.insert(marked.end(), {0xFF, marker});
  marked.insert(marked.end(), file.begin() + static_cast<ptrdiff_t>(place), file.end());
  return marked;
}

}  // namespace fotoquel::test
