/*
 * Sharpens a picture by weighing each pixel against its eight neighbours. A render request grows
 * by one pixel on each side so that the neighbours are present, and the render response filters
 * the block and restores the channels that must stay unchanged. Level 0 skips both steps and
 * passes the block on, so the request and the response must agree on it.
 */
#include "fotoquel/graph/pixel_filters.h"
#include "foundation/simd/cpu.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

using Sharpen = Filter<IPLFCUSTOMSHARP_PARAMS>;

constexpr int kNeighbours = 8;
// In AYUV4444 only the luma byte is filtered. Building the masks from pixel structures keeps them
// right for the byte order in memory.
constexpr uint32_t kLumaBits = std::bit_cast<uint32_t>(Ayuv{0, UINT8_MAX, 0, 0});
constexpr uint32_t kColorBits = std::bit_cast<uint32_t>(Argb{0, UINT8_MAX, UINT8_MAX, UINT8_MAX});

/// The neighbours weigh -1 each, and the centre so much that the weights add up to 2^shift. Rows begin at the centre.
void sharpenRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* __restrict out, int bytes,
                int shift) {
  // Neighbours of the same channel lie one whole pixel apart, not one byte.
  constexpr int kSide = kWorkingPixelBytes;
  // With a shift of 1 the centre weighs 10. A flat area of 100 gives (1000 - 800) >> 1 = 100 and
  // is unchanged, while a centre of 120 among neighbours of 100 becomes (1200 - 800) >> 1 = 200.
  const auto centerWeight = static_cast<int16_t>(kNeighbours + (1 << shift));
  for (int i = 0; i < bytes; ++i) {
    const int around = above[i - kSide] + above[i] + above[i + kSide] + row[i - kSide] + row[i + kSide] +
                       below[i - kSide] + below[i] + below[i + kSide];
    // The sum must fit 16 bits, which limits the shift to 6: 255 * 72 is 18360, but a shift of 7
    // could reach 255 * 136 = 34680.
    const auto value = static_cast<int16_t>(static_cast<int16_t>(row[i] * centerWeight - around) >> shift);
    out[i] = static_cast<uint8_t>(std::min<int16_t>(std::max<int16_t>(value, 0), UINT8_MAX));
  }
}

// `in` has a border of one pixel around the area of `out`, so output pixel (x, y) corresponds to
// input pixel (x + 1, y + 1).
void sharpenBlock(Plane<uint32_t> in, Plane<uint32_t> out, int shift, uint32_t filteredBits) {
  const auto bytesAt = [&](int y) { return reinterpret_cast<const uint8_t*>(&in.at(1, y)); };
  for (int y = 0; y < out.height; ++y) {
    uint32_t* __restrict result = out.row(y);
    const uint32_t* original = &in.at(1, y + 1);
    sharpenRow(bytesAt(y), bytesAt(y + 1), bytesAt(y + 2), reinterpret_cast<uint8_t*>(result),
               out.width * kWorkingPixelBytes, shift);
    // The row filter treats all four bytes alike; this puts the original bytes back where the mask
    // is clear, alpha among them.
    for (int x = 0; x < out.width; ++x) result[x] = (result[x] & filteredBits) | (original[x] & ~filteredBits);
  }
}

}  // namespace

IPLFilter* IPLFCustomSharp_Construct() {
  return constructFilter<Sharpen>({.name = "CustomSharp",
                                   .typeId = IPLFCUSTOMSHARP_TYPEID,
                                   .wantsEdgeExtension = true,
                                   .slots = {.Destruct = IPLFCustomSharp_Destruct,
                                             .SetParams = IPLFCustomSharp_SetParams,
                                             .OnRenderRequest = IPLFCustomSharp_OnRenderRequest,
                                             .OnRenderResponse = IPLFCustomSharp_OnRenderResponse}});
}

void IPLFCustomSharp_Destruct(IPLFilter* filter) { destructFilter<Sharpen>(filter); }

ZOLERROR IPLFCustomSharp_SetParams(IPLFilter* filter, const void* params) {
  const uint32_t level = storeParams<Sharpen>(filter, params, IPLFCUSTOMSHARP_DEFAULT_LEVEL).params;
  return level <= IPLFCUSTOMSHARP_MAX_LEVEL ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}

ZOLERROR IPLFCustomSharp_OnRenderRequest(IPLFilter* filter, IPL_PINRECORD* in) {
  UTIL_RECT& rect = in->rect;
  // A block of {0, 0, 16, 16} asks for {-1, -1, 18, 18}, which reaches outside the picture at its
  // edges.
  if (filterAs<Sharpen>(filter).params != 0) rect = {rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2};
  return ZOLERR_OK;
}

ZOLERROR IPLFCustomSharp_OnRenderResponse(IPLFilter* filter, IPL_PINRECORD* out, IPL_PINRECORD* in) {
  const uint32_t level = filterAs<Sharpen>(filter).params;
  if (level > IPLFCUSTOMSHARP_MAX_LEVEL) return ZOLERR_BAD_ARGUMENT;
  if (level == 0) return passBlockOn(out, in);
  // A higher level gives a smaller shift and so a stronger effect: the result is the centre plus
  // (8 * centre - neighbours) / 2^shift. The highest level has a shift of 1.
  const int shift = static_cast<int>(IPLFCUSTOMSHARP_MAX_LEVEL + 1 - level);
  const uint32_t filteredBits = filter->workingMode == UTIL_COLORMODE_ARGB8888 ? kColorBits : kLumaBits;
  withBestVectors([=, from = blockOf(*in), to = blockOf(*out)] { sharpenBlock(from, to, shift, filteredBits); });
  return ZOLERR_OK;
}
