// The two layouts of a block: one plane of words, or three of bytes.
#include "fotoquel/graph/scratch.h"
#include "graph/engine/engine.h"
#include "graph/filter_class.h"
#include "graph/graph_parts.h"

using namespace fotoquel;

namespace {

constexpr uint64_t kMaxBlockBytes = INT32_MAX;
constexpr int64_t kPlaneRowAlignment = 4;
constexpr uint32_t kAllButAlpha = std::bit_cast<uint32_t>(Argb{0, UINT8_MAX, UINT8_MAX, UINT8_MAX});

ZOLERROR takeSlot(IPL_MEMORY* memory, uint64_t bytes, IPL_PINRECORD& record, uint8_t*& block) {
  if (bytes > kMaxBlockBytes) return ZOLERR_NO_MEMORY;
  IPL_MEMORYSLOT* slot;
  ZOL_TRY(iplAlloc(memory, static_cast<size_t>(bytes), &slot));
  record.memorySlot = slot->index;
  // An empty block still takes a slot, so its record has a valid index, but its pixel pointer is
  // null.
  block = bytes != 0 ? slot->buffer : nullptr;
  return ZOLERR_OK;
}

// Does no clipping: the whole source must fit into dest at (x, y).
template <class T>
void copyPlane(Plane<T> source, Plane<T> dest, int x, int y) {
  for (int row = 0; row < source.height; ++row) std::copy_n(source.row(row), source.width, dest.row(y + row) + x);
}

/// Mirrors `area` outwards, starting again at its edge when it is used up. Copies keep only the bits of `mask`.
template <class T>
void reflect(Plane<T> plane, const UTIL_RECT& area, T mask) {
  if (isEmpty(area)) return;
  const int right = area.x + area.width;
  const int bottom = area.y + area.height;
  const auto copyRow = [&](int from, int to) {
    std::transform(plane.row(from), plane.row(from) + plane.width, plane.row(to),
                   [mask](T p) -> T { return p & mask; });
  };
  // The rows of the area come first and are filled to the plane's full width, so that the
  // whole-row copies below also fill the corners. The area's own pixels are never masked.
  for (int y = area.y; y < bottom; ++y) {
    T* row = plane.row(y);
    // With area.x 5 and width 3, columns 4, 3 and 2 take columns 5, 6 and 7, and columns 1 and 0
    // start again with 5 and 6.
    for (int i = 0; i < area.x; ++i) row[area.x - 1 - i] = row[area.x + i % area.width] & mask;
    for (int i = 0; right + i < plane.width; ++i) row[right + i] = row[right - 1 - i % area.width] & mask;
  }
  for (int i = 0; i < area.y; ++i) copyRow(area.y + i % area.height, area.y - 1 - i);
  for (int i = 0; bottom + i < plane.height; ++i) copyRow(bottom - 1 - i % area.height, bottom + i);
}

/// Where a row or column of a block takes its pixels from: inside the span [start, start + length) itself, beyond it
/// its reflection, which starts again at the edge each time the span is used up, as `reflect` does.
int32_t reflectedInto(int32_t at, int32_t start, int32_t length) {
  // The sums are done in 64 bits because the end and the distances can exceed int32_t; length must
  // not be 0. For start 5 and length 3, position 4 gives 5, 1 gives 5 again, 8 gives 7 and 10
  // gives 5.
  const int64_t end = int64_t{start} + length;
  if (at < start) return static_cast<int32_t>(start + (int64_t{start} - 1 - at) % length);
  if (at >= end) return static_cast<int32_t>(end - 1 - (at - end) % length);
  return at;
}

/// `shift` is the plane's chroma shift: its samples stand for 2^shift columns of the block.
template <class T>
void reflectPlane(Plane<const T> source, const UTIL_RECT& sourceRect, Plane<T> dest, const UTIL_RECT& destRect,
                  const UTIL_RECT& area, int shift, T mask) {
  // Each destination pixel is looked up on its own, so the area may lie wholly outside dest.
  // Unlike reflect, this masks pixels inside the area as well.
  for (int y = 0; y < dest.height; ++y) {
    const T* from = source.row(reflectedInto(destRect.y + y, area.y, area.height) - sourceRect.y);
    T* to = dest.row(y);
    for (int x = 0; x < dest.width; ++x) {
      // The reflection is worked out in block columns, not in samples. With shift 1, an area of
      // columns 0 to 3 and both blocks at x 0, sample 3 stands for column 6, which reflects to
      // column 1 and is read from sample 0. The clamp below keeps the index within the plane.
      const int32_t column = reflectedInto(destRect.x + (x << shift), area.x, area.width) - sourceRect.x;
      to[x] = from[std::min(column >> shift, source.width - 1)] & mask;
    }
  }
}

ZOLERROR iplBufNonPlanar_alloc(IPL_MEMORY* memory, IPL_PINRECORD* record) {
  for (QXBITMAP_SLOT& plane : record->planes) plane.data = nullptr;
  return takeSlot(memory, sizeProduct(record->rect.width, record->rect.height, kWorkingPixelBytes), *record,
                  record->data);
}

void iplBufNonPlanar_fill(IPL_PINRECORD* record, uint32_t color) { std::ranges::fill(pixelsOf(*record), color); }

void iplBufNonPlanar_copyRect(const IPL_PINRECORD* source, IPL_PINRECORD* dest) {
  copyPlane(blockOf(*source), blockOf(*dest), source->rect.x - dest->rect.x, source->rect.y - dest->rect.y);
}

void iplBufNonPlanar_extendEdges(int32_t x, int32_t y, int32_t width, int32_t height, int32_t transparent,
                                 IPL_PINRECORD* record) {
  reflect(blockOf(*record), {x, y, width, height}, transparent ? kAllButAlpha : UINT32_MAX);
}

// Chroma is halved across but not down, and rounded up so that an odd last column has a sample. A
// block of 5 by 10 has luma rows of 8 bytes and chroma rows of 4, so it takes 160 bytes, with the
// planes at 0, 80 and 120.
ZOLERROR iplBufYuv422p_alloc(IPL_MEMORY* memory, IPL_PINRECORD* record) {
  const int64_t width = record->rect.width;
  const int64_t lumaStride = roundUp(width, kPlaneRowAlignment);
  const int64_t chromaStride = roundUp((width + 1) / 2, kPlaneRowAlignment);
  uint8_t* next;
  ZOL_TRY(takeSlot(memory, sizeProduct(lumaStride + 2 * chromaStride, record->rect.height), *record, next));
  record->data = nullptr;
  for (int i = 0; i < kYuvPlanes; ++i) {
    record->planes[i] = {static_cast<uint32_t>(i == 0 ? lumaStride : chromaStride), next};
    next += size_t{record->planes[i].scanline} * record->rect.height;
  }
  return ZOLERR_OK;
}

void iplBufYuv422p_fill(IPL_PINRECORD* record, uint32_t color) {
  const auto pixel = std::bit_cast<Ayuv>(color);
  const uint8_t values[kYuvPlanes] = {pixel.y, pixel.u, pixel.v};
  for (int i = 0; i < kYuvPlanes; ++i) {
    const Plane<uint8_t> plane = planeOfBlock(*record, i);
    // One run covers the whole plane, including the padding at the row ends. The colour's alpha
    // has no plane and is dropped.
    std::fill_n(plane.data, plane.stride * plane.height, values[i]);
  }
}

void iplBufYuv422p_copyRect(const IPL_PINRECORD* source, IPL_PINRECORD* dest) {
  for (int i = 0; i < kYuvPlanes; ++i) {
    copyPlane(planeOfBlock(*source, i), planeOfBlock(*dest, i), (source->rect.x - dest->rect.x) >> chromaShift(i),
              source->rect.y - dest->rect.y);
  }
}

void iplBufYuv422p_extendEdges(int32_t x, int32_t y, int32_t width, int32_t height, int32_t, IPL_PINRECORD* record) {
  for (int i = 0; i < kYuvPlanes; ++i) {
    const int shift = chromaShift(i);
    // The width is rounded up, so 5 columns make 3 chroma samples. The transparent argument goes
    // unused because the planes hold no alpha.
    reflect<uint8_t>(planeOfBlock(*record, i), {x >> shift, y, (width + shift) >> shift, height}, UINT8_MAX);
  }
}

}  // namespace

// A block must be handled through the table that allocated it: this layout leaves the plane
// pointers null, and the planar one leaves the data pointer null.
const IPL_BUFFERINTERFACE interfaceNonPlanar = {iplBufNonPlanar_alloc, iplBufNonPlanar_fill, iplBufNonPlanar_copyRect,
                                                iplBufNonPlanar_extendEdges};

const IPL_BUFFERINTERFACE interfaceYUV422P = {iplBufYuv422p_alloc, iplBufYuv422p_fill, iplBufYuv422p_copyRect,
                                              iplBufYuv422p_extendEdges};

namespace fotoquel {

void reflectBlock(const IPL_PINRECORD& source, const UTIL_RECT& area, bool transparent, bool planar,
                  IPL_PINRECORD& dest) {
  // reflectedInto takes remainders by the area's width and height, so an empty area must stop
  // here.
  if (isEmpty(area) || isEmpty(dest.rect)) return;
  if (!planar) {
    reflectPlane<uint32_t>(blockOf(source), source.rect, blockOf(dest), dest.rect, area, 0,
                           transparent ? kAllButAlpha : UINT32_MAX);
    return;
  }
  for (int i = 0; i < kYuvPlanes; ++i) {
    reflectPlane<uint8_t>(planeOfBlock(source, i), source.rect, planeOfBlock(dest, i), dest.rect, area, chromaShift(i),
                          UINT8_MAX);
  }
}

}  // namespace fotoquel
