// Recording the decoding index on the way through a picture, held against a decoder that was prepared first.
#pragma once

#include "jpeg/random_access/indexing_on_the_way.h"
#include "jpeg/random_access_record/decoder.h"
#include "tests/jpeg/voskel_support.h"

namespace fotoquel::test {

/// The parts of an index that a decoder reads, entry for entry.
inline void expectSameIndex(const VOSKEL_DECODER& ours, const VOSKEL_DECODER& reference) {
  const DecodingIndex& got = ours.index;
  const DecodingIndex& expected = reference.index;
  ASSERT_EQ(got.recordedMcus, expected.recordedMcus);
  const size_t blocks = size_t{expected.recordedMcus} * reference.blocksPerMcu;
  EXPECT_TRUE(
      std::equal(got.mcuOffsets.begin(), got.mcuOffsets.begin() + expected.recordedMcus, expected.mcuOffsets.begin()));
  EXPECT_TRUE(std::equal(got.dcLevels.begin(), got.dcLevels.begin() + blocks, expected.dcLevels.begin()));
  EXPECT_TRUE(std::equal(got.lengths.begin(), got.lengths.begin() + blocks, expected.lengths.begin()));
  ASSERT_EQ(got.segments.size(), expected.segments.size());
  for (size_t i = 0; i < expected.segments.size(); ++i) {
    const VOSKEL_SEGMENT& a = got.segments[i];
    const VOSKEL_SEGMENT& b = expected.segments[i];
    EXPECT_EQ(std::tie(a.firstMcu, a.lastMcu, a.fileOffset, a.length, a.baseBit),
              std::tie(b.firstMcu, b.lastMcu, b.fileOffset, b.length, b.baseBit))
        << "segment " << i;
    EXPECT_TRUE(std::ranges::equal(a.bytes, b.bytes)) << "segment " << i;
  }
}

/// How a render might ask for the picture: in tiles of a size, left to right and top to bottom, with a cache of some
/// MCUs; or in random rectangles at random scales.
struct Walk {
  int tileWidth = 128;
  int tileHeight = 16;
  uint32_t cacheMcus = 2000;
  bool random = false;
};

struct Answer {
  ZOLERROR result;
  Picture picture;
};

inline Answer ask(const Decoding& decoding, const UTIL_RECT& rect, int scale) {
  Answer answer{ZOLERR_OK, Picture{rect.width, rect.height}};
  const QXBITMAP target = answer.picture.view(UTIL_COLORMODE_AYUV4444);
  answer.result = voskel_getRegionScaledClipped(decoding.get(), &rect, scale, &target);
  return answer;
}

/// The requests of a walk, each as (rectangle, scale).
inline std::vector<std::pair<UTIL_RECT, int>> requestsOf(const Walk& walk, const Decoding& decoding) {
  std::vector<std::pair<UTIL_RECT, int>> requests;
  if (walk.random) {
    Random random;
    for (int round = 0; round < 24; ++round) {
      const int scale = 1 << random.between(0, 4);
      const UTIL_RECT bounds = decoding.bounds(scale);
      UTIL_RECT rect{random.between(0, bounds.width - 1), random.between(0, bounds.height - 1)};
      rect.width = random.between(1, bounds.width - rect.x);
      rect.height = random.between(1, bounds.height - rect.y);
      requests.emplace_back(rect, scale);
    }
    return requests;
  }
  const UTIL_RECT bounds = decoding.bounds();
  for (int y = 0; y < bounds.height; y += walk.tileHeight) {
    for (int x = 0; x < bounds.width; x += walk.tileWidth) {
      requests.push_back(
          {{x, y, std::min(walk.tileWidth, bounds.width - x), std::min(walk.tileHeight, bounds.height - y)}, 1});
    }
  }
  return requests;
}

/// Decodes `file` with a decoder prepared first, and with one that records its index on the way through `walk`. Each
/// request must give the same answer from both, the end the same outcome as the preparation, and both the same index.
inline void expectTheWayToGiveThePreparedIndex(const Bytes& file, bool prefetch, const Walk& walk) {
  const Decoding prepared(file, prefetch);
  if (ZOL_FAILED(prepared.created)) return;
  const ZOLERROR outcome = voskel_prepareDecoder(prepared.get(), nullptr);
  const bool decodes = outcome == ZOLERR_OK || outcome == ZOLERR_ENDED_EARLY;

  const Decoding onTheWay(file, prefetch);
  ASSERT_OK(onTheWay.created);
  ASSERT_TRUE(canIndexOnTheWay(onTheWay.get(), nullptr));
  if (const ZOLERROR begun = beginIndexingOnTheWay(onTheWay.get()); ZOL_FAILED(begun)) {
    EXPECT_EQ(begun, outcome);
    return;
  }
  for (const Decoding* decoding : {&prepared, &onTheWay}) {
    ASSERT_OK(voskel_setCacheSize(decoding->get(), walk.cacheMcus, 1));
  }

  // A preparation that fails must fail the same way in some request, or at the end.
  ZOLERROR result = ZOLERR_OK;
  for (const auto& [rect, scale] : requestsOf(walk, prepared)) {
    const Answer answer = ask(onTheWay, rect, scale);
    result = answer.result;
    if (decodes) {
      const Answer expected = ask(prepared, rect, scale);
      ASSERT_EQ(answer.result, expected.result)
          << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << " at 1/" << scale;
      ASSERT_EQ(answer.picture, expected.picture)
          << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << " at 1/" << scale;
    }
    if (ZOL_FAILED(result)) break;
  }
  if (!ZOL_FAILED(result)) result = finishIndexingOnTheWay(onTheWay.get());
  if (!decodes) {
    EXPECT_EQ(result, outcome);
    return;
  }
  // A request that fails fails alike from the prepared decoder, and the rest is recorded all the same.
  if (ZOL_FAILED(result) && result != ZOLERR_ENDED_EARLY) result = finishIndexingOnTheWay(onTheWay.get());
  EXPECT_EQ(result, outcome);
  expectSameIndex(*onTheWay.get(), *prepared.get());
}

}  // namespace fotoquel::test
