/*
 * Answers questions about the geometry of color modes from one constant table, sorted by mode.
 * Small builders fill its rows at compile time, and a query goes through layoutOf, which first
 * maps variant modes to the mode that has the row and then searches by halving. A mode without a
 * row gets a shared description with undefined subsampling and no planes, so lookups do not fail.
 * Each plane carries a pointer to one of the util_planeDims functions, which turns the picture's
 * size into that plane's size.
 */
#include "fotoquel/foundation/color_mode.h"

#include <algorithm>
#include <iterator>

#include "foundation/cpp_helpers/checked.h"

using namespace fotoquel;

namespace {

enum class Alpha { kNo, kYes };

// Only desc is copied out to callers; alpha stays here and answers util_isAlphaColormode.
struct Layout {
  UTIL_COLORMODE_DESC desc;
  Alpha alpha = Alpha::kNo;
};

// bitsPerPixel is the average over all planes. In 4:2:0 each of the two chroma planes has a
// quarter of the samples, so 8 + 2 + 2 gives 12.
struct Sampling {
  UTIL_SUBSAMPLING kind;
  uint32_t bitsPerPixel;
  UTIL_PLANEDIMS_FUNC chromaDims;
};

constexpr Sampling k420{UTIL_SUBSAMPLING_420, 12, util_planeDimsHalf};
constexpr Sampling k422{UTIL_SUBSAMPLING_422, 16, util_planeDimsHalfWidth};
constexpr Sampling k440{UTIL_SUBSAMPLING_440, 16, util_planeDimsHalfHeight};
constexpr Sampling k444{UTIL_SUBSAMPLING_444, 24, util_planeDimsFull};
constexpr UTIL_PLANE_DESC kLuma{8, UTIL_COLORMODE_Y8, util_planeDimsFull};

// The one plane repeats the mode and the bits of the whole picture, and the mode is its own alias.
constexpr Layout packed(UTIL_COLORMODE mode, uint32_t bits, Alpha alpha = Alpha::kNo) {
  return {{mode, mode, bits, UTIL_SUBSAMPLING_NONE, 1, {{bits, mode, util_planeDimsFull}}}, alpha};
}

// Two neighbouring pixels share their chroma, so the plane's width is made even: 5 pixels count as
// 6 and take 12 bytes at 16 bits each.
constexpr Layout packed422(UTIL_COLORMODE mode) {
  return {{mode, mode, k422.bitsPerPixel, k422.kind, 1, {{k422.bitsPerPixel, mode, util_planeDimsEvenWidth}}}};
}

constexpr Layout planar(UTIL_COLORMODE mode, Sampling sampling) {
  const UTIL_PLANE_DESC u{8, UTIL_COLORMODE_U8, sampling.chromaDims};
  const UTIL_PLANE_DESC v{8, UTIL_COLORMODE_V8, sampling.chromaDims};
  return {{mode, mode, sampling.bitsPerPixel, sampling.kind, 3, {kLuma, u, v}}};
}

// An entry of the second plane is a pair of chroma samples in 16 bits, so chromaDims counts pairs.
// A 4:2:0 picture 5 pixels wide has 3 pairs, or 6 bytes, in a chroma row.
constexpr Layout semiPlanar(UTIL_COLORMODE mode, Sampling sampling, UTIL_COLORMODE pairs) {
  return {{mode, mode, sampling.bitsPerPixel, sampling.kind, 2, {kLuma, {16, pairs, sampling.chromaDims}}}};
}

// Both planes are padded to whole blocks, the chroma plane from the halved picture rather than
// from the padded luma. A 100x50 picture gets 112x64 luma samples and 64x32 chroma pairs.
constexpr Layout tiled420(UTIL_COLORMODE mode) {
  Layout layout = semiPlanar(mode, k420, UTIL_COLORMODE_UV88);
  layout.desc.planes[0].dims = util_planeDimsAlign16;
  layout.desc.planes[1].dims = util_planeDimsHalfAlign16x8;
  return layout;
}

// Rows must stay in ascending order of the mode's numeric value, so a new row goes where its value
// falls, not at the end. Modes that resolveAlias maps to another have no row of their own, as a
// search would never reach it.
constexpr Layout kLayouts[] = {
    packed(UTIL_COLORMODE_ARGB8888, 32, Alpha::kYes),
    packed(UTIL_COLORMODE_RGB888, 24),
    packed(UTIL_COLORMODE_RGB161616, 48),
    packed(UTIL_COLORMODE_RGB444, 16),
    packed(UTIL_COLORMODE_RGB15, 15),
    packed(UTIL_COLORMODE_RGB565, 16),
    packed(UTIL_COLORMODE_ARGB8565, 24, Alpha::kYes),
    packed(UTIL_COLORMODE_RGBA5658, 24, Alpha::kYes),
    packed(UTIL_COLORMODE_AYUV4444, 32, Alpha::kYes),
    packed(UTIL_COLORMODE_BGR888, 24),
    packed(UTIL_COLORMODE_BGRA8888, 32, Alpha::kYes),
    packed(UTIL_COLORMODE_GRAY1, 1),
    packed(UTIL_COLORMODE_GRAY2, 2),
    packed(UTIL_COLORMODE_GRAY4, 4),
    packed(UTIL_COLORMODE_GRAY8, 8),
    packed(UTIL_COLORMODE_COLOR256, 8),
    packed(UTIL_COLORMODE_GRAYALPHA88, 16, Alpha::kYes),
    packed(UTIL_COLORMODE_GRAY16, 16),
    packed(UTIL_COLORMODE_RGBA8888, 32, Alpha::kYes),
    packed(UTIL_COLORMODE_GRAYALPHA1616, 32, Alpha::kYes),
    packed(UTIL_COLORMODE_RGBA16161616, 64, Alpha::kYes),
    packed(UTIL_COLORMODE_COLOR1, 1),
    packed(UTIL_COLORMODE_RGB32, 32),
    packed(UTIL_COLORMODE_BGR444, 16),
    packed(UTIL_COLORMODE_BGR15, 15),
    packed(UTIL_COLORMODE_BGR565G0, 16),
    packed(UTIL_COLORMODE_RGB666, 32),
    packed(UTIL_COLORMODE_RGB3553, 16),
    packed(UTIL_COLORMODE_A8R8G8B8, 32, Alpha::kYes),
    planar(UTIL_COLORMODE_YUV422P, k422),
    packed422(UTIL_COLORMODE_YUV422_VY2UY1),
    semiPlanar(UTIL_COLORMODE_YUV420SP, k420, UTIL_COLORMODE_UV88),
    semiPlanar(UTIL_COLORMODE_YVU420SP, k420, UTIL_COLORMODE_VU88),
    semiPlanar(UTIL_COLORMODE_YUV422SP, k422, UTIL_COLORMODE_UV88),
    semiPlanar(UTIL_COLORMODE_YVU422SP, k422, UTIL_COLORMODE_VU88),
    planar(UTIL_COLORMODE_YUV420P, k420),
    packed(UTIL_COLORMODE_ABGR8888, 32, Alpha::kYes),
    planar(UTIL_COLORMODE_YUV444P, k444),
    planar(UTIL_COLORMODE_YUV422RP, k440),
    tiled420(UTIL_COLORMODE_YUV420MB),
    packed422(UTIL_COLORMODE_YUV422_UY1VY2),
    packed(UTIL_COLORMODE_BGR565, 16),
    packed(UTIL_COLORMODE_RGB565G0, 16),
    packed(UTIL_COLORMODE_COLOR2, 8),
    packed(UTIL_COLORMODE_YUV888, 24),
    packed(UTIL_COLORMODE_RGB666_G4B4R6G2Z6B2Z8, 32),
    packed(UTIL_COLORMODE_RGB32_2, 32),
    packed(UTIL_COLORMODE_ARGB6666, 24, Alpha::kYes),
    packed(UTIL_COLORMODE_GBRGAR264462, 24, Alpha::kYes),
    packed(UTIL_COLORMODE_BGRA6666, 24, Alpha::kYes),
    packed(UTIL_COLORMODE_GRBG3553, 16),
    packed(UTIL_COLORMODE_GBRG3553, 16),
    packed422(UTIL_COLORMODE_YUV422_Y1UY2V),
    packed422(UTIL_COLORMODE_YUV422_Y1Y2UV),
    packed(UTIL_COLORMODE_Y8, 8),
    packed(UTIL_COLORMODE_U8, 8),
    packed(UTIL_COLORMODE_V8, 8),
    packed(UTIL_COLORMODE_UV88, 16),
    packed(UTIL_COLORMODE_VU88, 16),
    packed(UTIL_COLORMODE_COLOR4, 8),
    packed(UTIL_COLORMODE_COLOR16, 8),
};

constexpr UTIL_COLORMODE codeOf(const Layout& layout) { return layout.desc.mode; }
// Equal neighbours pass this check too; of two rows for one mode the search would find only the
// first.
static_assert(std::ranges::is_sorted(kLayouts, {}, codeOf), "layoutOf searches by halving");

// These modes share the description of another. YUV420SP32 differs from YUV420SP in its row
// padding, which this mapping loses, so layOut and hasWordRows test for it by its own code.
constexpr UTIL_COLORMODE resolveAlias(UTIL_COLORMODE mode) {
  switch (mode) {
    case UTIL_COLORMODE_RGB565_DITHERING:
    case UTIL_COLORMODE_RGB565_FD: return UTIL_COLORMODE_RGB565;
    case UTIL_COLORMODE_BGR565_DITHERING: return UTIL_COLORMODE_BGR565;
    case UTIL_COLORMODE_YUV420SP32: return UTIL_COLORMODE_YUV420SP;
    default: return mode;
  }
}

const Layout& layoutOf(UTIL_COLORMODE mode) {
  static constexpr Layout kUndefined{{.subSampling = UTIL_SUBSAMPLING_UNDEFINED}};
  const UTIL_COLORMODE alias = resolveAlias(mode);
  const Layout* found = std::ranges::lower_bound(kLayouts, alias, {}, codeOf);
  // lower_bound gives the first row that is not below the mode, which may be the end of the table
  // or a different mode, so both are ruled out before the row is used.
  return found != std::end(kLayouts) && codeOf(*found) == alias ? *found : kUndefined;
}

// Rounds up, so that the last odd column or row keeps its chroma: 5 gives 3. The sum is taken in
// 64 bits because adding 1 to INT32_MAX would overflow.
int32_t half(int32_t side) { return static_cast<int32_t>((int64_t{side} + 1) / 2); }

// Negating a power of two gives a mask that clears the low bits: for 50 and 16, 65 & -16 is 64.
// The 64-bit operand keeps the sum from overflowing for sides near INT32_MAX.
int32_t aligned(int32_t side, int64_t powerOfTwo) { return saturate<int32_t>((side + powerOfTwo - 1) & -powerOfTwo); }

}  // namespace

// A range check, not a lookup: a code within the range that has no row in kLayouts is valid too,
// yet has no planes.
int util_isValidColorMode(UTIL_COLORMODE mode) {
  constexpr UTIL_COLORMODE kFirst = 2;
  constexpr UTIL_COLORMODE kLast = 65534;
  return mode >= kFirst && mode <= kLast && mode != UTIL_COLORMODE_OTHER_YUV;
}

int util_isAlphaColormode(UTIL_COLORMODE mode) { return layoutOf(mode).alpha == Alpha::kYes; }

uint32_t util_getPixelBitSize(UTIL_COLORMODE mode) { return layoutOf(mode).desc.bitsPerPixel; }

UTIL_SUBSAMPLING util_getSubSampling(UTIL_COLORMODE mode) { return layoutOf(mode).desc.subSampling; }

// RGB565_DITHERING answers RGB565, while a mode with its own row answers itself.
UTIL_COLORMODE util_getColorModeAlias(UTIL_COLORMODE mode) { return layoutOf(mode).desc.alias; }

// Plane 0 always gets factors of 1. For a chroma plane, 4:2:0 gives 2 and 2, 4:2:2 gives 2 and 1,
// and 4:4:0 gives 1 and 2.
UTIL_SUBSAMPLING_FACTORS* util_getSubSamplingFactor(UTIL_SUBSAMPLING_FACTORS* factors, UTIL_SUBSAMPLING subSampling,
                                                    uint32_t plane) {
  const bool chroma = plane == 1 || plane == 2;
  const bool narrow = subSampling == UTIL_SUBSAMPLING_420 || subSampling == UTIL_SUBSAMPLING_422;
  const bool low = subSampling == UTIL_SUBSAMPLING_420 || subSampling == UTIL_SUBSAMPLING_440;
  *factors = {chroma && narrow ? 2 : 1, chroma && low ? 2 : 1};
  return factors;
}

uint32_t util_getPlanes(UTIL_COLORMODE mode, UTIL_PLANE_DESC planes[UTIL_MAX_PLANES]) {
  if (planes == nullptr || !util_isValidColorMode(mode)) return 0;
  const UTIL_COLORMODE_DESC& desc = layoutOf(mode).desc;
  // Copies the description's whole array, not just planeCount entries, so the caller needs room
  // for UTIL_MAX_PLANES even for a packed mode.
  std::ranges::copy(desc.planes, planes);
  return desc.planeCount;
}

ZOLERROR util_getColorModeDesc(UTIL_COLORMODE mode, UTIL_COLORMODE_DESC* desc) {
  if (desc == nullptr) return ZOLERR_BAD_ARGUMENT;
  if (!util_isValidColorMode(mode)) return ZOLERR_BAD_COLORMODE;
  *desc = layoutOf(mode).desc;
  // The row names the mode that was found, so the requested one is put back: RGB565_FD comes out
  // with itself as mode and RGB565 as alias.
  desc->mode = mode;
  return ZOLERR_OK;
}

// Stricter than util_getColorModeDesc, which also succeeds for a valid mode without planes.
// planeCount is bounded before the planes are visited, which keeps the walk inside the array.
int util_isValidColorModeDesc(const UTIL_COLORMODE_DESC* desc) {
  const auto isSound = [](const UTIL_PLANE_DESC& plane) {
    return plane.bits >= 1 && plane.bits <= 64 && util_isValidColorMode(plane.colorMode) && plane.dims != nullptr;
  };
  return desc != nullptr && util_isValidColorMode(desc->mode) && util_isValidColorMode(desc->alias) &&
         desc->planeCount >= 1 && desc->planeCount <= UTIL_MAX_PLANES &&
         std::all_of(desc->planes, desc->planes + desc->planeCount, isSound);
}

void util_planeDimsFull(UTIL_SIZE* plane, int32_t width, int32_t height) { *plane = {width, height}; }

void util_planeDimsHalfHeight(UTIL_SIZE* plane, int32_t width, int32_t height) { *plane = {width, half(height)}; }

void util_planeDimsHalfWidth(UTIL_SIZE* plane, int32_t width, int32_t height) { *plane = {half(width), height}; }

void util_planeDimsHalf(UTIL_SIZE* plane, int32_t width, int32_t height) { *plane = {half(width), half(height)}; }

// Pads both sides to whole blocks of 16, so 100x50 becomes 112x64.
void util_planeDimsAlign16(UTIL_SIZE* plane, int32_t width, int32_t height) {
  *plane = {aligned(width, 16), aligned(height, 16)};
}

// Halves before padding; the other order could give a different size.
void util_planeDimsHalfAlign16x8(UTIL_SIZE* plane, int32_t width, int32_t height) {
  *plane = {aligned(half(width), 16), aligned(half(height), 8)};
}

void util_planeDimsEvenWidth(UTIL_SIZE* plane, int32_t width, int32_t height) { *plane = {aligned(width, 2), height}; }
