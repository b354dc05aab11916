// The colour modes that sessions take and give.
#include "session/session.h"

namespace fotoquel {
namespace {

// Both checks below consult this list, so an entry added here is accepted as input and as output
// at once. It belongs here only if the pixels can be both read and written; a mode that works one
// way goes into one of the next two lists. Order has no effect.
constexpr UTIL_COLORMODE kBothWays[] = {UTIL_COLORMODE_ARGB8888,
                                        UTIL_COLORMODE_RGB888,
                                        UTIL_COLORMODE_RGB444,
                                        UTIL_COLORMODE_RGB565,
                                        UTIL_COLORMODE_RGB565_DITHERING,
                                        UTIL_COLORMODE_RGB565_FD,
                                        UTIL_COLORMODE_AYUV4444,
                                        UTIL_COLORMODE_BGR888,
                                        UTIL_COLORMODE_BGRA8888,
                                        UTIL_COLORMODE_GRAY1,
                                        UTIL_COLORMODE_GRAY2,
                                        UTIL_COLORMODE_GRAY4,
                                        UTIL_COLORMODE_GRAY8,
                                        UTIL_COLORMODE_RGBA8888,
                                        UTIL_COLORMODE_BGR444,
                                        UTIL_COLORMODE_BGR565G0,
                                        UTIL_COLORMODE_RGB3553,
                                        UTIL_COLORMODE_YUV422P,
                                        UTIL_COLORMODE_YUV420SP,
                                        UTIL_COLORMODE_YVU420SP,
                                        UTIL_COLORMODE_YUV422SP,
                                        UTIL_COLORMODE_YVU422SP,
                                        UTIL_COLORMODE_YUV420P,
                                        UTIL_COLORMODE_YUV422_UY1VY2,
                                        UTIL_COLORMODE_BGR565,
                                        UTIL_COLORMODE_RGB565G0,
                                        UTIL_COLORMODE_ARGB6666,
                                        UTIL_COLORMODE_GBRGAR264462,
                                        UTIL_COLORMODE_BGRA6666,
                                        UTIL_COLORMODE_GRBG3553,
                                        UTIL_COLORMODE_GBRG3553,
                                        UTIL_COLORMODE_YUV422_Y1UY2V};

// UTIL_COLORMODE_YUV422_VY2UY1, for example, passes the input check and fails the output check.
constexpr UTIL_COLORMODE kInputOnly[] = {UTIL_COLORMODE_RGB161616, UTIL_COLORMODE_GRAY16, UTIL_COLORMODE_RGBA16161616,
                                         UTIL_COLORMODE_YUV422_VY2UY1, UTIL_COLORMODE_YUV420SP32};

// The reverse case: UTIL_COLORMODE_RGB565_DITHERING is accepted both ways, but
// UTIL_COLORMODE_BGR565_DITHERING only as output.
constexpr UTIL_COLORMODE kOutputOnly[] = {UTIL_COLORMODE_ARGB8565, UTIL_COLORMODE_RGBA5658, UTIL_COLORMODE_RGB666,
                                          UTIL_COLORMODE_BGR565_DITHERING};

// Compares whole values, not bits, so a mask that combines several modes does not match by
// containing a listed one. The search is linear, and a duplicate entry would change nothing.
bool lists(std::span<const UTIL_COLORMODE> modes, UTIL_COLORMODE mode) { return std::ranges::count(modes, mode) != 0; }

}  // namespace

// The lists are an allow-list: a mode found in neither of the two consulted here is refused, so a
// new enum value stays invalid until it is listed.
bool isValidInputColorMode(UTIL_COLORMODE mode) { return lists(kBothWays, mode) || lists(kInputOnly, mode); }

// Differs from the input check only in its second list.
bool isValidOutputColorMode(UTIL_COLORMODE mode) { return lists(kBothWays, mode) || lists(kOutputOnly, mode); }

}  // namespace fotoquel
