#include "foundation/support/simd.h"

#include "tests/support/check.h"
#include "tests/support/data.h"

namespace fotoquel::test {
namespace {

using namespace simd;

template <class Vector>
Bytes bytesOf(Vector vector) {
  Bytes bytes(sizeof vector);
  store(bytes.data(), vector);
  return bytes;
}

// Random lanes, half of them at the limits where the processors' forms could part.
template <class Vector>
Vector awkward(Random& random) {
  constexpr int16_t kLimits[] = {INT16_MIN, -256, -1, 0, 1, 255, 256, INT16_MAX};
  I16x8 lanes{};
  for (int i = 0; i < 8; ++i) {
    lanes[i] = random.between(0, 1) != 0 ? kLimits[random.between(0, 7)] : static_cast<int16_t>(random.next());
  }
  return as<Vector>(lanes);
}

template <class Result, class... Operands>
void expectSame(const char* name, Result (*fast)(Operands...), Result (*definition)(Operands...)) {
  Random random;
  for (int round = 0; round < 1000; ++round) {
    const std::tuple<Operands...> operands{awkward<Operands>(random)...};
    ASSERT_EQ(bytesOf(std::apply(fast, operands)), bytesOf(std::apply(definition, operands))) << name;
  }
}

TEST(Simd, IntrinsicsEqualTheirPlainForms) {
  expectSame("narrowSaturated", narrowSaturated, plain::narrowSaturated);
  expectSame("zeroLanes", zeroLanes, plain::zeroLanes);
  expectSame("addSaturated", addSaturated, plain::addSaturated);
  expectSame("subtractSaturated", subtractSaturated, plain::subtractSaturated);
  expectSame("multiplyHigh", multiplyHigh, plain::multiplyHigh);
  expectSame("scaleQ15 below one half", scaleQ15<16383>, plain::scaleQ15<16383>);
  expectSame("scaleQ15 from one half", scaleQ15<23170>, plain::scaleQ15<23170>);
}

TEST(Simd, TransposeSwapsRowsAndColumns) {
  std::array<I16x8, 8> rows{};
  for (int i = 0; i < 64; ++i) rows[i / 8][i % 8] = static_cast<int16_t>(i);
  transpose(rows);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(rows[i % 8][i / 8], i);
}

}  // namespace
}  // namespace fotoquel::test
