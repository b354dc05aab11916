// Owners of the pyramids and of the images that they are made of.
#pragma once

#include "fotoquel/analysis/hdr_pyramid.h"
#include "fotoquel/analysis/image_pyramid.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

using OwnedBitmapPyramid = Owned<QXBITMAPPYRAMID, qxbitmappyramid_destroy>;
using OwnedHdrPyramid = Owned<ZOLHDRPYRAMID, zolhdrpyramid_destroy>;
using OwnedImagePyramid = Owned<ZOLIMAGEMATH_PYRAMID, zolimagemath_destroyImagePyramid>;
using OwnedLevel = Owned<ZOLIMAGE, zolimage_destroy>;

}  // namespace fotoquel
