/*
 * Checks fixed-point math, checksums, sorting, rectangles, strings, containers and iterators.
 * Where a simple reference exists, the test gets the result a second way, from the standard
 * library, a written-out definition or a vector used as a model, and compares. Other cases pin
 * exact outputs, approximation errors included. The iterator tests share a small work object whose
 * callbacks count down; the iterator holds a bare pointer to it, so the work must outlive the
 * iterator.
 */
#include <cmath>

#include "fotoquel/foundation/checksum.h"
#include "fotoquel/foundation/fixed_math.h"
#include "fotoquel/foundation/interface_id.h"
#include "fotoquel/foundation/sort.h"
#include "fotoquel/foundation/strings.h"
#include "foundation/cpp_helpers/rect.h"
#include "tests/support/check.h"
#include "tests/support/data.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

constexpr double kUnit = ZOLFIXED_ONE;

TEST(FixedMath, KeepsTheValuesThatShapeTheToneCurves) {
  // In this fixed-point format 65536 is 1.0. Each row pins the exact output: 2 to the power 3
  // gives 524336, not 524288, and the logarithm of 1.0 gives 2, not 0. A more accurate routine
  // would fail here.
  const std::pair<ZOLFIXED, ZOLFIXED> cases[] = {{zolmath_ixExp(0), 65536},
                                                 {zolmath_ixExp(65536), 178146},
                                                 {zolmath_ixExp(-65536), 24109},
                                                 {zolmath_ixExp(-681391), 1},
                                                 {zolmath_ixExp(-681392), 0},
                                                 {zolmath_ixExp(681390), 2147465110},
                                                 {zolmath_ixExp(772244), INT32_MAX},
                                                 {zolmath_ixLn(65536), 2},
                                                 {zolmath_ixLn(1), -726814},
                                                 {zolmath_ixLn(0), -898849},
                                                 {zolmath_ixPow(131072, 196608), 524336},
                                                 {zolmath_ixPow(32768, -65536), 131066},
                                                 {zolmath_ixPow(0, 0), 65536},
                                                 {zolmath_ixBias(16384, 32768), 16385},
                                                 {zolmath_ixBias(49152, 32768), 49152},
                                                 {zolmath_ixGain(16384, 16384, 32768), 24576},
                                                 {zolmath_ixGain(49152, 49152, 32768), 57344},
                                                 {zolmath_ixGain(0, 65535, 0), -31},
                                                 {zolmath_ixOneOver(65537), 65280},
                                                 {zolmath_ixOneOver(98304), 43690}};
  for (const auto& c : cases) EXPECT_EQ(c.first, c.second) << "case " << &c - cases;
}

TEST(FixedMath, StaysCloseToTheMathLibrary) {
  for (ZOLFIXED x = -681391; x <= 681390; x += 97) {
    const double exact = std::exp(x / kUnit) * kUnit;
    // Above zero the bound is relative to the result. Below it results shrink to a single unit,
    // where a relative bound would allow almost nothing, so it is a fixed 2.1 units.
    ASSERT_NEAR(zolmath_ixExp(x), exact, x >= 0 ? exact * 4.1e-5 : 2.1) << x;
  }
  // Below 3 the reciprocal would leave the 32-bit range, as 2^32 / 2 is 2^31. The 64-bit counter
  // can step past INT32_MAX without overflow, and the + 1 moves it while wide / 500 is still 0.
  for (int64_t wide = 3; wide <= INT32_MAX; wide += wide / 500 + 1) {
    const auto x = static_cast<ZOLFIXED>(wide);
    ASSERT_NEAR(zolmath_ixLn(x), std::log(x / kUnit) * kUnit, 5) << x;
    ASSERT_NEAR(zolmath_ixOneOver(x), kUnit * kUnit / x, 0.0044 * kUnit * kUnit / x + 1) << x;
    ASSERT_EQ(zolmath_sqrt(x * 2u + 1), static_cast<uint32_t>(std::sqrt(x * 2.0 + 1)));
  }
}

TEST(FixedMath, IntegerFunctionsHoldAtTheirLimits) {
  EXPECT_EQ(zolmath_sqrt(UINT32_MAX), 65535u);
  // The result is the smallest power of two not below x, with 0 for 0. Above 2^31 it would be
  // 2^32, which does not fit and comes out as 0.
  for (const auto& [x, power] :
       {std::pair{0u, 0u}, {1, 1}, {2, 2}, {5, 8}, {1u << 31, 1u << 31}, {(1u << 31) + 1, 0}}) {
    EXPECT_EQ(zolmath_clp2(x), power);
  }
  EXPECT_EQ(zolmath_div(INT32_MIN, -1), INT32_MIN);
  EXPECT_EQ(zolmath_shiftDivUL(1, 3, 32), 1431655765u);
  EXPECT_TRUE(zolmath_fEquals(0.0f, -0.0f, 0));
  EXPECT_TRUE(zolmath_fEquals(1.0f, std::nextafter(1.0f, 2.0f), 1));
  // 2.0f is 2^30 float steps from zero, so the two lie 2^31 steps apart, one more than the widest
  // tolerance.
  EXPECT_FALSE(zolmath_fEquals(2.0f, -2.0f, INT32_MAX));

  // Both sequences view one array, early starting a sample later, so its peak is at index 3 and
  // that of late at 4. The sign follows the order of the arguments, and a range of 1 leaves out a
  // shift of one.
  const int32_t samples[] = {0, 0, 0, 5, 9, 5, 0, 0, 0};
  const ZOLMATH_SEQUENCE early{8, samples + 1}, late{8, samples};
  EXPECT_EQ(zolmath_crossCorrelationDelay(&early, &late, 3), -1);
  EXPECT_EQ(zolmath_crossCorrelationDelay(&late, &early, 3), 1);
  EXPECT_EQ(zolmath_crossCorrelationDelay(&late, &early, 1), 0);
}

TEST(Checksum, AllFormsEqualTheDefinitionInAnySplit) {
  Random random;
  // Bytes of 0xFF make the sums grow fastest, which strains forms that put off the modulo.
  for (const Bytes& data : {random.bytes(40000), Bytes(40000, 0xFF)}) {
    uint32_t low = 1, high = 0;
    for (const uint8_t byte : data) high = (high + (low = (low + byte) % 65521)) % 65521;

    uint32_t plain = 1, packed = 1, packedBudget = UTIL_ADLER32_BUDGET, words = 0, a = 0, b = 0, budget = 0, apart = 0;
    ASSERT_OK(util_updateAdler32Begin(&a, &b, &budget));
    for (int done = 0, piece = 0; done < std::ssize(data); done += piece) {
      // Pieces may be empty. Each running form must carry its state, and its budget where it has
      // one, from one piece to the next.
      piece = std::min(random.between(0, 12000), static_cast<int>(data.size()) - done);
      plain = zolmath_updateAdler32(plain, &data[done], piece);
      words = zolmath_adlerChksum(words, &data[done], piece);
      util_updateAdler32(&packed, &data[done], piece, &packedBudget);
      ASSERT_OK(util_updateAdler32Iterate(&a, &b, &data[done], piece, &budget));
    }
    ASSERT_OK(util_updateAdler32End(a, b, budget, &apart));
    for (const uint32_t checksum : {plain, packed, apart}) EXPECT_EQ(checksum, high << 16 | low);
    // This checksum differs from Adler-32, so it is compared with its own result over the
    // undivided data.
    EXPECT_EQ(words, zolmath_adlerChksum(0, data.data(), static_cast<int32_t>(data.size())));
  }
  EXPECT_EQ(zolmath_adlerChksum(0, "abc", 3), 0xC00062C4);
}

TEST(Sort, EqualsTheStandardSortAndFindsEveryKey) {
  const auto compare = [](const void* a, const void* b) {
    return *static_cast<const int*>(a) - *static_cast<const int*>(b);
  };
  Random random;
  for (uint32_t count = 0; count < 300; ++count) {
    std::vector<int> keys(count);
    // Keys are even and at most 78, so odd probes must miss and the comparator's subtraction
    // cannot overflow. When count is a multiple of 40 all keys are 0, which gives the sort nothing
    // but duplicates.
    for (int& key : keys) key = 2 * random.between(0, count % 40);
    std::vector<int> expected = keys;
    std::ranges::sort(expected);
    util_quickSort32(keys.data(), count, sizeof(int), compare);
    ASSERT_EQ(keys, expected);
    for (int key = -1; key < 82; ++key) {
      uint32_t index = 0;
      const bool found = util_binarySearch(keys.data(), count, sizeof(int), &key, compare, &index) == ZOLERR_OK;
      ASSERT_EQ(found && keys[index] == key, std::ranges::binary_search(keys, key));
    }
  }
}

TEST(Geometry, CombinesRectanglesAndFitsAspects) {
  // As the rows show, util_rectUnion returns the common part of two rectangles given as x, y,
  // width and height. In its second row 1 + INT32_MAX exceeds 32 bits, yet the smaller rectangle
  // must come out unchanged. The fit functions span both extents along one axis, 0 to 30 with the
  // gap, and intersect along the other.
  const struct {
    decltype(&util_rectUnion) combine;
    UTIL_RECT a, b, out;
    UTIL_RECTRESULT result;
  } cases[] = {{util_rectUnion, {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, UTIL_RECT_CHANGED},
               {util_rectUnion, {2, 2, 3, 3}, {1, 1, INT32_MAX, INT32_MAX}, {2, 2, 3, 3}, UTIL_RECT_UNCHANGED},
               {util_rectUnion, {0, 0, 5, 5}, {5, 0, 5, 5}, {5, 0, 0, 5}, UTIL_RECT_EMPTY},
               {util_rectFitHorizontal, {0, 0, 10, 10}, {20, 5, 10, 10}, {0, 5, 30, 5}, UTIL_RECT_CHANGED},
               {util_rectFitVertical, {0, 0, 10, 10}, {5, 20, 10, 10}, {5, 0, 5, 30}, UTIL_RECT_CHANGED}};
  for (const auto& c : cases) {
    // The output is also the first operand, so the functions must not overwrite a field they have
    // yet to read.
    UTIL_RECT out = c.a;
    EXPECT_EQ(c.combine(&out, &c.b, &out), c.result);
    EXPECT_EQ(out, c.out);
  }
  UTIL_SIZE size;
  ASSERT_OK(util_expandToAspect({100, 100}, {16, 9}, &size));
  EXPECT_EQ(size, (UTIL_SIZE{177, 100}));
  // The product 100 * 900000000 needs more than 32 bits. The exact height, 56.25, is cut to 56, as
  // 177.77 was cut to 177 above.
  ASSERT_OK(util_shrinkToAspect({100, 100}, {1600000000, 900000000}, &size));
  EXPECT_EQ(size, (UTIL_SIZE{100, 56}));
}

TEST(Strings, TreatBytesAsUnsignedAscii) {
  char text[16] = "@az[`AZ{\xE9";
  zolstr_toUpper(text);
  EXPECT_STREQ(text, "@AZ[`AZ{\xE9");
  zolstr_toLower(text);
  // 0x161 must not be taken for 'a', while the replacement 0x15F is written as its low byte, '_'.
  zolstr_replace(text, 0x100 + 'a', '!');
  zolstr_replace(text, 0xE9, 0x100 + '_');
  zolstr_concat(text, "\xFF");
  EXPECT_STREQ(text, "@az[`az{_\xFF");

  uint16_t wide[16];
  // The length passed leaves out the terminator, yet zolstr_lengthWide needs one to stop at. Bytes
  // must widen as unsigned, or 0xFF would become 0xFFFF.
  zolstr_convertAsciiToWide(text, wide, zolstr_length(text));
  EXPECT_EQ(wide[zolstr_lengthWide(wide) - 1], 0xFF);
  EXPECT_EQ(zolstr_compare("\xE9", "a"), 1);
  EXPECT_EQ(zolstr_compare("ab", "abc"), -1);
  EXPECT_TRUE(qxinterfaceid_equals(std::string("SOME_IID").c_str(), "SOME_IID"));
}

TEST(Containers, StackBehavesLikeAVector) {
  OwnedStack stack;
  ASSERT_OK(util_stackConstruct(0, stack.receive()));
  EXPECT_EQ(util_stackGetLast(stack.get()), nullptr);
  Random random;
  char items[20];
  std::vector<void*> model;
  for (int round = 0; round < 500; ++round) {
    void* item = &items[random.between(0, 19)];
    const int index = random.between(-2, 25);
    if (round % 4 == 0) {
      // std::erase drops each equal entry, so the stack must remove all copies of the item, not
      // just the first.
      EXPECT_EQ(util_stackRemove(stack.get(), item), std::erase(model, item) > 0 ? ZOLERR_OK : ZOLERR_NOT_FOUND);
    } else {
      // Indexes run from -2 to 25. Those outside the stack must act as the nearest end, as the
      // clamp in the model does.
      ASSERT_OK(util_stackInsertAt(stack.get(), index, item));
      model.insert(model.begin() + std::clamp<int>(index, 0, static_cast<int>(model.size())), item);
    }
  }
  for (; !model.empty(); model.pop_back()) ASSERT_EQ(util_stackPop(stack.get()), model.back());
  EXPECT_TRUE(util_stackIsEmpty(stack.get()));
}

TEST(Containers, ArrayBehavesLikeAVector) {
  failEachAllocation([]() -> ZOLERROR {
    Owned<QXARRAY, qxarray_destroy> array;
    ZOL_TRY(qxarray_create(3, 1, 4, array.receive()));
    Random random;
    Bytes model;
    for (int round = 0; round < 30; ++round) {
      const Bytes added = random.bytes(random.between(0, 9));
      ZOL_TRY(qxarray_appendObjects(array.get(), 1, static_cast<uint32_t>(added.size()), added.data()));
      model.insert(model.end(), added.begin(), added.end());
      for (int pops = random.between(0, 6); pops > 0 && !model.empty(); --pops, model.pop_back()) {
        uint8_t popped = 0;
        qxarray_pop(array.get(), &popped);
        EXPECT_EQ(popped, model.back());
      }
    }
    Bytes walked;
    UTIL_BUFFER span;
    uint32_t count = 0;
    qxarray_beginIterator(array.get());
    // The comma lets count, just set by the call, decide whether the walk goes on; a count of 0
    // ends it.
    while (qxarray_nextChunk(array.get(), &span, &count), count > 0)
      walked.insert(walked.end(), span.data, span.data + count);
    EXPECT_EQ(walked, model);
    void* object = nullptr;
    qxarray_object(array.get(), qxarray_getNumObjects(array.get()) - 1, &object);
    EXPECT_EQ(*static_cast<uint8_t*>(object), model.back());
    return ZOLERR_OK;
  });
}

struct Countdown {
  int steps;
  int destroyed = 0;

  OwnedIterator iterator() {
    OwnedIterator made;
    EXPECT_OK(zoliterator_create(
        made.receive(),
        [](void* self, uint32_t*) -> ZOLERROR {
          return --static_cast<Countdown*>(self)->steps > 0 ? ZOLERR_OK : ZOLERR_FINISHED;
        },
        [](void*, uint32_t* count) -> ZOLERROR { return *count = 4, ZOLERR_OK; }, nullptr, nullptr,
        [](void* self) { ++static_cast<Countdown*>(self)->destroyed; }, this));
    return made;
  }
};

TEST(Iterator, ReportsProgressAndEndsItsWorkOnce) {
  Countdown work{6};
  OwnedIterator iterator = work.iterator();
  // The work estimates 4 steps, so each is worth 25 percent, but it takes 6. Steps 4 and 5
  // therefore stay at 99, and 100 is kept for the end.
  for (const uint32_t expected : {25, 50, 75, 99, 99, 100}) {
    uint32_t progress = 0;
    EXPECT_EQ(qxiterator_next(iterator.get(), &progress), expected < 100 ? ZOLERR_OK : ZOLERR_FINISHED);
    EXPECT_EQ(progress, expected);
  }
  qxiterator_deinit(iterator.get());
  EXPECT_EQ(orba_doNextIteration(iterator.get()), ZOLERR_FAILED);
  EXPECT_EQ(orba_abortIterator(iterator.get()), ZOLERR_FAILED);
  // Between them, the deinit above and this reset must run the destroy callback once.
  iterator.reset();
  EXPECT_EQ(work.destroyed, 1);
}

TEST(Iterator, StopsAtItsTimeLimitWhenTheClockWraps) {
  Countdown work{100};
  const OwnedIterator iterator = work.iterator();
  const auto tenPerStep = [](QXITERATOR* self) {
    uint32_t steps = 0;
    orba_getCurIterationCount(self, &steps);
    // The clock starts at 2^32 - 16 and wraps to 4 on the second step, where unsigned subtraction
    // still gives 20 elapsed. The limit of 35 is passed at 40, after four steps, which leaves 96.
    return UINT32_MAX - 15 + 10 * steps;
  };
  EXPECT_OK(qxiterator_run(iterator.get(), 35, tenPerStep, nullptr));
  EXPECT_EQ(work.steps, 96);
  // A limit of 0 needs no clock and lets the work run to its end.
  EXPECT_EQ(qxiterator_run(iterator.get(), 0, nullptr, nullptr), ZOLERR_FINISHED);
}

}  // namespace
}  // namespace fotoquel::test
