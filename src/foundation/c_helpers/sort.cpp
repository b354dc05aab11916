#include "fotoquel/foundation/sort.h"

#include <algorithm>

namespace {

// Quicksort over records whose size is known only at run time. Ranges are [begin, end), in records.
class Sorter {
 public:
  Sorter(void* base, size_t width, UTIL_COMPARE_FUNC compare)
      : base_(static_cast<uint8_t*>(base)), width_(width), compare_(compare) {}

  // Only the smaller side recurses, which bounds the depth by log2 of the count.
  void sort(size_t begin, size_t end) const {
    while (end - begin > kShortRange) {
      const size_t pivot = partition(begin, end);
      if (pivot - begin < end - pivot) {
        sort(begin, pivot);
        begin = pivot + 1;
      } else {
        sort(pivot + 1, end);
        end = pivot;
      }
    }
    selectionSort(begin, end);
  }

 private:
  static constexpr size_t kShortRange = 8;

  uint8_t* record(size_t index) const { return base_ + index * width_; }
  bool sortsAfter(size_t a, size_t b) const { return compare_(record(a), record(b)) > 0; }

  void swap(size_t a, size_t b) const {
    if (a != b) std::swap_ranges(record(a), record(a + 1), record(b));
  }

  void order(size_t a, size_t b) const {
    if (sortsAfter(a, b)) swap(a, b);
  }

  // Splits around the median of three and returns its place. Both scans stop at equal keys, so that a run of them
  // is split evenly.
  size_t partition(size_t begin, size_t end) const {
    const size_t middle = begin + (end - begin) / 2;
    order(begin, middle);
    order(begin, end - 1);
    order(middle, end - 1);
    swap(begin, middle);

    size_t low = begin + 1;
    size_t high = end - 1;
    while (true) {
      while (low <= high && sortsAfter(begin, low)) ++low;
      while (low <= high && sortsAfter(high, begin)) --high;
      if (low >= high) break;
      swap(low++, high--);
    }
    swap(begin, high);
    return high;
  }

  void selectionSort(size_t begin, size_t end) const {
    for (; end - begin > 1; --end) {
      size_t largest = begin;
      for (size_t i = begin + 1; i < end; ++i) {
        if (sortsAfter(i, largest)) largest = i;
      }
      swap(largest, end - 1);
    }
  }

  uint8_t* base_;
  size_t width_;
  UTIL_COMPARE_FUNC compare_;
};

}  // namespace

void util_quickSort(void* base, uint32_t count, uint32_t width, UTIL_COMPARE_FUNC compare) {
  if (width != 0) Sorter(base, width, compare).sort(0, count);
}

void util_quickSort32(void* base, uint32_t count, uint32_t width, UTIL_COMPARE_FUNC compare) {
  util_quickSort(base, count, width, compare);
}

ZOLERROR util_binarySearch(const void* base, uint32_t count, uint32_t width, const void* key, UTIL_COMPARE_FUNC compare,
                           uint32_t* index) {
  *index = 0;
  for (uint32_t begin = 0, end = count; begin < end;) {
    *index = begin + (end - 1 - begin) / 2;
    const int order = compare(key, static_cast<const uint8_t*>(base) + size_t{*index} * width);
    if (order == 0) return ZOLERR_OK;
    if (order > 0) {
      begin = *index + 1;
    } else {
      end = *index;
    }
  }
  return ZOLERR_NOT_FOUND;
}
