// Owners of the foundation's handles.
#pragma once

#include "fotoquel/foundation/array.h"
#include "fotoquel/foundation/bitmap.h"
#include "fotoquel/foundation/file.h"
#include "fotoquel/foundation/iterator.h"
#include "fotoquel/foundation/resumable.h"
#include "fotoquel/foundation/stack.h"
#include "fotoquel/foundation/stream.h"
#include "foundation/cpp_helpers/owned.h"

namespace fotoquel {

using OwnedBitmap = Owned<QXBITMAP, qxbitmap_destroy>;
using OwnedBuffer = Owned<UTIL_BUFFER, util_destroyBuffer>;
using OwnedCrt = Owned<ZOLCRT, zolcrt_destroy>;
using OwnedFile = Owned<OSLFILE, oslfile_close>;
using OwnedImage = Owned<ZOLIMAGE, util_destroyImage>;
using OwnedIterator = Owned<ZOLITERATOR, zoliterator_destroy>;
using OwnedStack = Owned<UTIL_STACK, util_stackDestruct>;
using OwnedStream = Owned<QXSTREAM, qxstream_destroy>;

}  // namespace fotoquel
