#include <cmath>
#include <cstring>
#include <span>

#include "camera/frame.h"
#include "camera/settings.h"
#include "fotoquel/camera/tone.h"

using namespace fotoquel;

extern "C" double powAcc(double a, double b) {
  // The upper word of a double is nearly a linear function of its logarithm, so scaling it by b raises to b.
  constexpr int64_t kOffset = 1072632447;  // Just under the upper word of 1.0, which centres the error.
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int64_t upper = static_cast<int32_t>(bits >> 32);
  const auto scaled = static_cast<int32_t>(b * static_cast<double>(upper - kOffset) + static_cast<double>(kOffset));
  bits = static_cast<uint64_t>(static_cast<uint32_t>(scaled)) << 32;
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return power;
}

extern "C" void gammaStd(unsigned char* luma, int width, int height) {
  if (luma == nullptr || width <= 0 || height <= 0 || beyondImageLimit(kToneTag, "[VELTA] gamma:", width, height)) {
    return;
  }
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<uint8_t>(static_cast<unsigned>(std::pow(i / 255.0, 0.8) * 255.0));
  for (uint8_t& p : std::span(luma, static_cast<size_t>(width) * static_cast<size_t>(height))) p = table[p];
}
