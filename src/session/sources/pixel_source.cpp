// The session sources over an image and over a bitmap.
#include "fotoquel/codec/image_property.h"
#include "fotoquel/graph/sources.h"
#include "fotoquel/jpeg/properties.h"
#include "session/sources/source.h"

using namespace fotoquel;

namespace {

// Declared ahead because the table needs its address, PixelSource needs the table, and the body
// needs PixelSource.
ZOLERROR qxsessionsourceimage_getStandardProperties(void* context, QXIMAGEPROPERTY_STANDARD* standard);

constexpr QXIMAGEPROPERTY_INTERFACE sessionSourceImagePropertyInterface = {
    .getStandardProperties = qxsessionsourceimage_getStandardProperties,
    .hasPalette = [](void*) { return 0; },
};

// Serves images and bitmaps alike, which differ only in the filter that reads them. The property
// holds the object's own address, so a PixelSource must not be copied or moved; createSource
// builds it in its final place.
struct PixelSource : FilterSource {
  UTIL_COLORMODE mode = UTIL_COLORMODE_NONE;
  QXIMAGEPROPERTY property{sessionSourceImagePropertyInterface, this};
};

// All of the answer follows from the colour mode noted at creation, and the format is raw for both
// kinds.
ZOLERROR qxsessionsourceimage_getStandardProperties(void* context, QXIMAGEPROPERTY_STANDARD* standard) {
  const UTIL_COLORMODE mode = static_cast<PixelSource*>(context)->mode;
  *standard = {ORBA_IMAGEFORMAT_RAW, mode, util_getPixelBitSize(mode), util_isAlphaColormode(mode) != 0};
  return ZOLERR_OK;
}

ZOLERROR qxsessionsourceimage_interfaceContext(QXSESSIONSOURCE* source, QXINTERFACEID id, void** answer) {
  if (!qxinterfaceid_equals(id, QXIMAGEPROPERTY_IID)) return ZOLERR_BAD_ARGUMENT;
  *answer = &contextOf<PixelSource>(source).property;
  return ZOLERR_OK;
}

// The slots left out stay null: asking for a sequential or region decoder gives
// ZOLERR_NOT_SUPPORTED, while setting the blending mode succeeds and does nothing.
constexpr QXSESSIONSOURCE_INTERFACE SessionSourceImageInterface = {.interfaceContext =
                                                                       qxsessionsourceimage_interfaceContext};

}  // namespace

ZOLERROR qxsessionsourceimage_create(const ZOLIMAGE* image, QXSESSIONSOURCE** source) {
  return createSource<PixelSource>(SessionSourceImageInterface, source, [&](PixelSource& self) -> ZOLERROR {
    // Has to come before the fields are read, since image and its buffer are dereferenced below.
    if (!util_isValidImage(image)) return ZOLERR_BAD_ARGUMENT;
    self.mode = image->colorMode;
    // The filter is given the address of the pixels, and the source takes no ownership of the
    // image.
    const IPLSRCMEMORY_PARAMS params{image->width, image->height, image->buffer->data, image->scanline, self.mode};
    return self.construct(IPLSrcMemory_Construct, &params);
  });
}

// Hands the filter the bitmap itself, where the image variant takes the fields apart.
ZOLERROR qxsessionsourcebitmap_create(const QXBITMAP* bitmap, QXSESSIONSOURCE** source) {
  return createSource<PixelSource>(SessionSourceImageInterface, source, [&](PixelSource& self) -> ZOLERROR {
    if (!qxbitmaputil_isValidBitmap(bitmap)) return ZOLERR_BAD_ARGUMENT;
    self.mode = bitmap->colorMode;
    const IPLSRCBITMAP_PARAMS params{bitmap};
    return self.construct(IPLSrcBitmap_Construct, &params);
  });
}
