// The layouts that keep each pixel in bytes of its own.
//
// A layout names the working format that is nearest to it (`Pixel`), its size (`kBytes`) and, as far as converters
// need them, `load` and `store`.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/cpp_helpers/bytes.h"
#include "pixel/color_forms.h"

namespace fotoquel {

inline constexpr int kNoAlpha = -1;

/// One byte a channel, at the given offsets; of a wider sample that is the top byte.
template <class Working, int Bytes, int Alpha, int First, int Second, int Third>
struct ByteLayout {
  using Pixel = Working;
  static constexpr int kBytes = Bytes;

  static Pixel load(const uint8_t* p) {
    if constexpr (Alpha == kNoAlpha) {
      return {kOpaque, p[First], p[Second], p[Third]};
    } else {
      return {p[Alpha], p[First], p[Second], p[Third]};
    }
  }
  static void store(uint8_t* p, Pixel pixel) requires(Alpha == kNoAlpha) {
    const auto [alpha, first, second, third] = pixel;
    p[First] = first;
    p[Second] = second;
    p[Third] = third;
  }
};

/// Four channels in four bytes. They move as one word, which compilers vectorise without shuffles.
template <class Working, int Alpha, int First, int Second, int Third>
struct WordLayout {
  using Pixel = Working;
  static constexpr int kBytes = 4;
  static constexpr std::array<int, 4> kOffsets{Alpha, First, Second, Third};

  static Pixel load(const uint8_t* p) {
    const auto byte = [word = loadLittle<uint32_t>(p)](int offset) { return static_cast<uint8_t>(word >> 8 * offset); };
    return {byte(Alpha), byte(First), byte(Second), byte(Third)};
  }
  static void store(uint8_t* p, Pixel pixel) {
    const auto [alpha, first, second, third] = pixel;
    storeLittle(p, uint32_t{alpha} << 8 * Alpha | uint32_t{first} << 8 * First | uint32_t{second} << 8 * Second |
                       uint32_t{third} << 8 * Third);
  }
};

using Ayuv4444 = WordLayout<Ayuv, 0, 1, 2, 3>;
using Argb8888 = WordLayout<Argb, 0, 1, 2, 3>;
using Abgr8888 = WordLayout<Argb, 0, 3, 2, 1>;
using Bgra8888 = WordLayout<Argb, 3, 2, 1, 0>;
using Rgba8888 = WordLayout<Argb, 3, 0, 1, 2>;
using Rgbe8888 = ByteLayout<Argb, 4, kNoAlpha, 0, 1, 2>;
using Rgb888 = ByteLayout<Argb, 3, kNoAlpha, 0, 1, 2>;
using Bgr888 = ByteLayout<Argb, 3, kNoAlpha, 2, 1, 0>;
using Rgb161616 = ByteLayout<Argb, 6, kNoAlpha, 0, 2, 4>;
using Rgba16161616 = ByteLayout<Argb, 8, 6, 0, 2, 4>;

/// The low eight bits of each value.
constexpr Argb lowBytes(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return {static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

template <int Bits>
constexpr uint32_t topBits(uint8_t channel) {
  return channel >> (8 - Bits);
}

/// The low `Bits` of `field` as a byte, repeated so that the largest value becomes 255.
template <int Bits>
constexpr uint32_t replicate(uint32_t field) {
  field &= (1u << Bits) - 1;
  return field << (8 - Bits) | field >> (2 * Bits - 8);
}

/// A layout that is a number of `Bytes` bytes. `Fields` gives `pack` and `unpack`.
template <class Fields, int Bytes, std::endian Order = std::endian::little>
struct PackedLayout {
  using Pixel = Argb;
  static constexpr int kBytes = Bytes;

  static constexpr int shiftOf(int byte) { return 8 * (Order == std::endian::little ? byte : Bytes - 1 - byte); }

  static Argb load(const uint8_t* p) {
    uint32_t value = 0;
    for (int i = 0; i < Bytes; ++i) value |= uint32_t{p[i]} << shiftOf(i);
    return Fields::unpack(value);
  }
  static void store(uint8_t* p, Argb pixel) {
    const uint32_t value = Fields::pack(pixel);
    for (int i = 0; i < Bytes; ++i) p[i] = static_cast<uint8_t>(value >> shiftOf(i));
  }
};

/// The same fields with red and blue changing places.
template <class Fields>
struct Swapped {
  static constexpr Argb swap(Argb c) { return {c.a, c.b, c.g, c.r}; }
  static constexpr uint32_t pack(Argb c) { return Fields::pack(swap(c)); }
  static constexpr Argb unpack(uint32_t value) { return swap(Fields::unpack(value)); }
};

struct Fields565 {
  static constexpr uint32_t pack(Argb c) { return topBits<5>(c.r) << 11 | topBits<6>(c.g) << 5 | topBits<5>(c.b); }
  static constexpr Argb unpack(uint32_t p) {
    return lowBytes(kOpaque, replicate<5>(p >> 11), replicate<6>(p >> 5), replicate<5>(p));
  }
};

/// The lowest bit of green is alpha. With `GreenBits` 6 it is also read as green.
template <int GreenBits>
struct Fields565WithAlpha {
  static constexpr uint32_t kAlphaBit = 1 << 5;
  static constexpr uint32_t pack(Argb c) { return (Fields565::pack(c) & ~kAlphaBit) | topBits<1>(c.a) * kAlphaBit; }
  static constexpr Argb unpack(uint32_t p) {
    const Argb c = Fields565::unpack(p);
    return lowBytes((p & kAlphaBit) != 0 ? kOpaque : 0, c.r, replicate<GreenBits>(p >> (11 - GreenBits)), c.b);
  }
};

// From here on a channel is read as the eight bits that begin with its field, so that its lowest bits are those of
// the next field, or zeros. Callers' stored pixels depend on these values.

template <uint8_t RedMask>
struct Windows565 : Fields565 {
  static constexpr Argb unpack(uint32_t p) { return lowBytes(kOpaque, p >> 8 & RedMask, p >> 3, p << 3); }
};

struct Fields444 {
  static constexpr uint32_t pack(Argb c) { return topBits<4>(c.r) << 8 | topBits<4>(c.g) << 4 | topBits<4>(c.b); }
  static constexpr Argb unpack(uint32_t p) { return lowBytes(kOpaque, p >> 4, p, p << 4); }
};

/// Six bits a channel, at the given shifts; read back with zeros below.
template <int A, int R, int G, int B>
struct Fields6666 {
  static constexpr uint32_t pack(Argb c) {
    return topBits<6>(c.a) << A | topBits<6>(c.r) << R | topBits<6>(c.g) << G | topBits<6>(c.b) << B;
  }
  static constexpr Argb unpack(uint32_t p) { return lowBytes(p >> A << 2, p >> R << 2, p >> G << 2, p >> B << 2); }
};

struct Fields666 {
  static constexpr uint32_t pack(Argb c) { return topBits<6>(c.r) << 12 | topBits<6>(c.g) << 6 | topBits<6>(c.b); }
};

/// The top sixteen of those eighteen bits, and the other two above them.
struct SplitFields666 {
  static constexpr uint32_t pack(Argb c) { return Fields666::pack(c) >> 2 | (Fields666::pack(c) & 3) << 16; }
};

template <int AlphaShift, int ColorShift>
struct Fields8565 {
  static constexpr uint32_t pack(Argb c) { return uint32_t{c.a} << AlphaShift | Fields565::pack(c) << ColorShift; }
};

using Rgb565 = PackedLayout<Fields565, 2>;
using Rgb565G0 = PackedLayout<Fields565WithAlpha<5>, 2>;
using Rgb565G0WideGreen = PackedLayout<Fields565WithAlpha<6>, 2>;
using Bgr565G0 = PackedLayout<Swapped<Fields565WithAlpha<5>>, 2>;
using Bgr565 = PackedLayout<Swapped<Windows565<0xFF>>, 2>;
using Gbrg3553 = PackedLayout<Windows565<0xF8>, 2, std::endian::big>;
using Grbg3553 = PackedLayout<Swapped<Windows565<0xF8>>, 2, std::endian::big>;
using Rgb444 = PackedLayout<Fields444, 2>;
using Bgr444 = PackedLayout<Swapped<Fields444>, 2>;
using Argb6666 = PackedLayout<Fields6666<18, 12, 6, 0>, 3, std::endian::big>;
using Gbrgar264462 = PackedLayout<Fields6666<18, 12, 6, 0>, 3>;
using Bgra6666 = PackedLayout<Fields6666<0, 6, 12, 18>, 3, std::endian::big>;
using Rgb666 = PackedLayout<Fields666, 4>;
using Rgb666Split = PackedLayout<SplitFields666, 4>;
using Argb8565 = PackedLayout<Fields8565<0, 8>, 3>;
using Rgba5658 = PackedLayout<Fields8565<16, 0>, 3>;

/// A grey level, which reaches either working format without arithmetic.
struct Gray {
  uint8_t a, level;
};

template <int Bytes, int Alpha = kNoAlpha>
struct GrayLayout {
  using Pixel = Gray;
  static constexpr int kBytes = Bytes;

  static Gray load(const uint8_t* p) { return {Alpha == kNoAlpha ? kOpaque : p[Alpha], p[0]}; }
  static void store(uint8_t* p, Gray pixel) requires(Bytes == 1) { *p = pixel.level; }
};

using Gray8 = GrayLayout<1>;
using Gray16 = GrayLayout<2>;
using GrayAlpha88 = GrayLayout<2, 1>;
using GrayAlpha1616 = GrayLayout<4, 2>;

/// A pixel as an Argb, an Ayuv or a Gray; `Form` leads from YUV to RGB.
template <class To, class Form = ExactForm, class From>
constexpr To convertPixel(From c) {
  if constexpr (std::same_as<From, To>) {
    return c;
  } else if constexpr (std::same_as<From, Gray>) {
    const uint8_t rest = std::same_as<To, Ayuv> ? kNeutralChroma : c.level;
    return {c.a, c.level, rest, rest};
  } else if constexpr (std::same_as<To, Gray>) {
    return {c.a, convertPixel<Ayuv>(c).y};
  } else if constexpr (std::same_as<To, Ayuv>) {
    return toAyuv(c);
  } else {
    return toArgb<Form>(c);
  }
}

}  // namespace fotoquel
