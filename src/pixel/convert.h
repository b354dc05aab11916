// The loop that nearly every converter is.
//
// A source is a function from a row number to a row, and a row a function from a column to a pixel. A target says how
// a pixel is put into a row of bytes. Where both can also handle a run of pixels at once, they do.
#pragma once

#include <cstddef>
#include <cstring>

#include "fotoquel/foundation/bitmap.h"
#include "pixel/layouts.h"
#include "pixel/runs.h"

namespace fotoquel {

template <class Layout>
struct PixelRow {
  static constexpr bool kHalfWidthChroma = false;

  const uint8_t* data;

  auto operator()(ptrdiff_t x) const { return Layout::load(data + x * Layout::kBytes); }
  YuvRun run(ptrdiff_t x) const requires std::same_as<Layout, Ayuv4444> { return loadRun(data + x * Layout::kBytes); }
};

/// The source over a picture in one of layouts.h.
template <class Layout>
struct PixelRows {
  const uint8_t* data;
  ptrdiff_t stride;

  PixelRows(const uint8_t* pixels, ptrdiff_t rowBytes) : data(pixels), stride(rowBytes) {}
  explicit PixelRows(const QXBITMAP& bitmap) : PixelRows(bitmap.planes[0].data, bitmap.planes[0].scanline) {}

  PixelRow<Layout> operator()(ptrdiff_t y) const { return {data + y * stride}; }
};

/// The source whose pixels are `change` of those of another.
template <class Source, class Change>
auto mapPixels(Source source, Change change) {
  return [=](ptrdiff_t y) { return [row = source(y), change](ptrdiff_t x) { return change(row(x)); }; };
}

/// The target for one of layouts.h.
template <class TargetLayout, class Form = ExactForm>
struct Into {
  using Layout = TargetLayout;
  using InverseForm = Form;

  template <class Pixel>
  static void put(uint8_t* row, ptrdiff_t x, ptrdiff_t /*y*/, Pixel pixel) {
    Layout::store(row + x * Layout::kBytes, convertPixel<typename Layout::Pixel, Form>(pixel));
  }

  template <bool HalfWidthChroma>
  static void putRun(uint8_t* out, ptrdiff_t y, const YuvRun& run) requires(!std::same_as<Layout, Gray8>) {
    const Quad channels =
        RunChroma<typename Layout::Pixel, Form, HalfWidthChroma>(run.u, run.v).with(run.alpha, run.luma);
    if constexpr (requires { Layout::kOffsets; }) {
      storeRun<Layout>(out, channels);
    } else {
      uint8_t pixels[sizeof channels];
      storeRun<Argb8888>(pixels, channels);
      for (int i = 0; i < kRunPixels; ++i) put(out, i, y, PixelRow<Argb8888>{pixels}(i));
    }
  }
};

/// Rows to be written, from their first pixel on.
struct Destination {
  uint8_t* data;
  ptrdiff_t stride;
  int top = 0;  ///< The number of the first row, for targets whose pixels depend on it.

  uint8_t* row(ptrdiff_t index) const { return data + index * stride; }
};

constexpr ptrdiff_t compactStride(int width) { return ptrdiff_t{width} * kWorkingPixelBytes; }

inline Destination compactBlock(uint8_t* block, const UTIL_RECT& rect) { return {block, compactStride(rect.width)}; }

template <class Layout>
Destination destinationAt(uint8_t* canvas, ptrdiff_t stride, int x, int y) {
  return {canvas + y * stride + ptrdiff_t{x} * Layout::kBytes, stride, y};
}

template <class Row, class Target>
concept ConvertsInRuns = requires(Row row, uint8_t* out) {
  Target::template putRun<true>(out, 0, row.run(0));
};

/// Converts the `count` pixels from column `first` on.
template <class Target, class Row>
void convertRow(Row row, ptrdiff_t first, ptrdiff_t count, uint8_t* __restrict out, int y) {
  using Layout = typename Target::Layout;
  ptrdiff_t i = 0;
  if constexpr (std::same_as<Row, PixelRow<Layout>> && Layout::kBytes == kWorkingPixelBytes) {
    std::memcpy(out, row.data + first * Layout::kBytes, count * Layout::kBytes);
    return;
  } else if constexpr (ConvertsInRuns<Row, Target>) {
    if (Row::kHalfWidthChroma && first % 2 != 0) Target::put(out, i++, y, row(first));
    for (; i + kRunPixels <= count; i += kRunPixels) {
      Target::template putRun<Row::kHalfWidthChroma>(out + i * Layout::kBytes, y, row.run(first + i));
    }
  }
  for (; i < count; ++i) Target::put(out, i, y, row(first + i));
}

/// Converts a rectangle of the source.
template <class Target, class Source>
void convertRect(Source source, UTIL_RECT rect, Destination dest) {
  if (rect.width <= 0) return;
  for (int j = 0; j < rect.height; ++j) {
    convertRow<Target>(source(ptrdiff_t{rect.y} + j), rect.x, rect.width, dest.row(j), dest.top + j);
  }
}

/// Converts a rectangle of the picture that is every `step`-th pixel of every `step`-th row of the source.
template <class Target, class Source>
void sampleRect(Source source, UTIL_RECT rect, ptrdiff_t step, Destination dest) {
  const auto sampled = [=](ptrdiff_t y) {
    return [row = source(y * step), step](ptrdiff_t x) { return row(x * step); };
  };
  convertRect<Target>(sampled, rect, dest);
}

/// sampleRect, with a loop of its own for a step of 1.
template <class Target, class Source>
void readRect(Source source, UTIL_RECT rect, ptrdiff_t step, Destination dest) {
  if (step == 1) return convertRect<Target>(source, rect, dest);
  sampleRect<Target>(source, rect, step, dest);
}

}  // namespace fotoquel
