// Histograms, and what is read from them.
#include <array>
#include <cmath>

#include "analysis/image_math/histogram.h"
#include "analysis/image_math/images.h"
#include "fotoquel/analysis/image_math.h"
#include "pixel/color_forms.h"

using namespace fotoquel;

namespace {

constexpr int kBins = ZOLIMAGEMATH_HISTOGRAM_BINS;

// A third in fixed point, for the mean of red, green and blue. The equalizer's rounds up, so that a gray keeps its
// level; the histogram's rounds down, which counts a gray of level v > 0 in bin v - 1.
constexpr int kThirdQ11 = 683;    // 2048 / 3, rounded up
constexpr int kThirdQ16 = 21845;  // 65536 / 3, rounded down

/// `level` reads a pixel of `PixelBytes`.
template <int PixelBytes, class Level>
void count(GrayPlane plane, const UTIL_RECT& rect, uint32_t* histogram, Level level) {
  // Rows add up in one counter, whose total then replaces what the histogram held. The rectangle
  // isn't clipped here, so it must lie inside the plane. A negative width counts as zero, as it
  // would otherwise turn into a huge unsigned length.
  LevelCounter counter;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    counter.count<PixelBytes>(plane.row(y) + rect.x * PixelBytes, static_cast<size_t>(std::max(rect.width, 0)), level);
  }
  std::ranges::copy(counter.total(), histogram);
}

GrayPlane lumaPlaneOf(const ZOLIMAGE& planar) {
  // The stride is the width: luma rows are taken to follow one another without padding, whatever
  // the image's scanline says.
  return {planar.buffer->data, planar.width, planar.height, planar.width};
}

/// Maps each level to its rank among the pixels, and scales colour by as much as that brightens it.
class Equalizer {
 public:
  // The image must have at least one pixel, since the pixel count is a divisor below. The
  // histogram is taken here, so the object has to be built before any pixel changes.
  explicit Equalizer(const ZOLIMAGE& image) {
    Histogram histogram;
    const UTIL_RECT all = boundsOf(image);
    zolimagemath_intensityHistogram(&image, &all, histogram.data());
    const uint64_t total = sizeProduct(image.width, image.height);
    uint64_t upToLevel = 0;
    for (int level = 0; level < kBins; ++level) {
      upToLevel += histogram[level];
      // If 25 of 100 pixels are at or under level 50, the rank is 25 * 256 / 100 = 64 and the gain
      // 64 / 50 = 1.28. At the brightest level in use the rank reaches 256, hence the clamp.
      const auto rank = static_cast<int>(upToLevel * kBins / total);
      luma_[level] = clampToByte(rank);
      // Level 0 has no ratio to its rank, so colours at that level keep their values.
      gain_[level] = level == 0 ? 1.0f : static_cast<float>(rank) / static_cast<float>(level);
    }
  }

  uint8_t luma(uint8_t y) const { return luma_[y]; }
  uint8_t primary(int value, int level) const { return clampToByte(scaled(value, level)); }
  uint8_t chroma(int value, int level) const {
    // Scaling the distance from neutral changes saturation but not hue, and leaves grey pixels
    // grey. At a gain of 1.28, a chroma 20 above neutral ends up 25 above it, as the cast drops
    // the fraction.
    return clampToByte(scaled(value - kNeutralChroma, level) + kNeutralChroma);
  }

 private:
  int scaled(int value, int level) const { return static_cast<int>(gain_[level] * static_cast<float>(value)); }

  std::array<uint8_t, kBins> luma_;
  std::array<float, kBins> gain_;
};

template <class Pixel, class Change>
void changePixels(const ZOLIMAGE& image, Change change) {
  for (int y = 0; y < image.height; ++y) {
    std::ranges::for_each(std::span(reinterpret_cast<Pixel*>(planeOf(image).row(y)), image.width), change);
  }
}

void equalizePacked(const ZOLIMAGE& image, const Equalizer& equalizer) {
  if (image.colorMode == UTIL_COLORMODE_ARGB8888) {
    changePixels<Argb>(image, [&](Argb& c) {
      // For a grey of 100 this is (300 * 683) >> 11 = 100. White gives 255, so the index stays
      // within the gain table.
      const int mean = ((c.r + c.g + c.b) * kThirdQ11) >> 11;
      c = {c.a, equalizer.primary(c.r, mean), equalizer.primary(c.g, mean), equalizer.primary(c.b, mean)};
    });
  } else {
    changePixels<Ayuv>(image, [&](Ayuv& c) {
      // The new pixel is complete before it's assigned, so both chroma samples are scaled by the
      // gain of the old luma.
      c = {c.a, equalizer.luma(c.y), equalizer.chroma(c.u, c.y), equalizer.chroma(c.v, c.y)};
    });
  }
}

void equalizePlanar(const QXBITMAP& planes, const Equalizer& equalizer) {
  const Plane<uint8_t> luma = planeOf(planes, 0);
  // Chroma comes before luma because its gain is looked up by the original brightness of the
  // pixels it covers. Equalizing luma first would select the gains of levels already moved.
  for (const Plane<uint8_t> chroma : {planeOf(planes, 1), planeOf(planes, 2)}) {
    for (int y = 0; y < chroma.height; ++y) {
      const uint8_t* upper = luma.row(2 * y);
      const uint8_t* lower = luma.row(std::min(2 * y + 1, luma.height - 1));
      for (int x = 0; x < chroma.width; ++x) {
        const int left = 2 * x;
        // At an odd width or height the last luma column or row stands in for the missing one: in
        // a row 5 wide, chroma column 2 reads column 4 twice.
        const int right = std::min(left + 1, luma.width - 1);
        chroma.at(x, y) =
            equalizer.chroma(chroma.at(x, y), (upper[left] + upper[right] + lower[left] + lower[right]) >> 2);
      }
    }
  }
  for (int y = 0; y < luma.height; ++y) {
    for (uint8_t& sample : std::span(luma.row(y), luma.width)) sample = equalizer.luma(sample);
  }
}

}  // namespace

void zolimagemath_intensityHistogram(const ZOLIMAGE* image, const UTIL_RECT* rect, uint32_t histogram[kBins]) {
  // Clearing comes first, so a colour mode without a case below yields an all-zero histogram.
  std::fill_n(histogram, kBins, 0);
  const auto first = [](const uint8_t* pixel) { return pixel[0]; };
  const auto second = [](const uint8_t* pixel) { return pixel[1]; };
  const auto mean = [](const uint8_t* argb) { return ((argb[1] + argb[2] + argb[3]) * kThirdQ16) >> 16; };
  switch (image->colorMode) {
    case UTIL_COLORMODE_GRAY8: return count<1>(planeOf(*image), *rect, histogram, first);
    case UTIL_COLORMODE_YUV420P: return count<1>(lumaPlaneOf(*image), *rect, histogram, first);
    case UTIL_COLORMODE_YUV422_Y1UY2V: return count<2>(planeOf(*image), *rect, histogram, first);
    case UTIL_COLORMODE_AYUV4444: return count<kWorkingPixelBytes>(planeOf(*image), *rect, histogram, second);
    case UTIL_COLORMODE_ARGB8888: return count<kWorkingPixelBytes>(planeOf(*image), *rect, histogram, mean);
    default: return;
  }
}

// Works in place. Colour modes other than the three handled here leave the image as it is and
// still return success.
ZOLERROR zolimagemath_histogramEqualization(ZOLIMAGE* image) {
  if (image == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (image->colorMode == UTIL_COLORMODE_ARGB8888 || image->colorMode == UTIL_COLORMODE_AYUV4444) {
    if (!holdsPixels(image, kWorkingPixelBytes)) return ZOLERR_BAD_ARGUMENT;
    equalizePacked(*image, Equalizer(*image));
  } else if (image->colorMode == UTIL_COLORMODE_YUV420P) {
    if (!util_isValidImage(image)) return ZOLERR_BAD_ARGUMENT;
    QXBITMAP planes;
    ZOL_TRY(qxbitmaputil_initFromImage(image, &planes));
    equalizePlanar(planes, Equalizer(*image));
  }
  return ZOLERR_OK;
}

void zolimagemath_percentil(const uint32_t histogram[kBins], int32_t total, float fraction, uint32_t* level) {
  // Adds up bins until they hold the target, and returns how many that took. With bins of 10, 30
  // and 60 pixels and a fraction of 0.5, the target of 50 is passed in the third bin and the level
  // is 3. A target of zero or less gives level 0, and the result never exceeds the last bin.
  const double target = std::trunc(fraction * static_cast<float>(total));
  uint32_t next = 0;
  for (double sum = 0; sum < target && next < kBins - 1; ++next) sum += histogram[next];
  *level = next;
}
