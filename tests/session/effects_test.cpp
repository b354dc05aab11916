/*
 * Renders small pictures through sessions with one or more effects and compares the pixels with
 * expectations worked out here. An effect is opened by its begin call, changed by its set calls
 * and closed by its end call; it already shows in renders while open, and undo works only once it
 * is closed. Brightness and the gain curve must match integer models exactly, while the gamma
 * curve is held to a tolerance. The later tests turn to a change of source, the order of calls,
 * failed allocations and, below the public calls, the functions that apply effects and own their
 * parameters.
 */
#include <cmath>

#include "session/effects/effect.h"
#include "tests/session/session_rig.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

constexpr UTIL_COLORMODE kAyuv = UTIL_COLORMODE_AYUV4444;

// Every level in every channel, in one row.
Picture ramp() {
  Picture picture{256, 1};
  // Four bytes make a pixel, so i / 4 is the column: bytes 400 to 403 all hold 100. Reading column
  // x of a result thus gives what the effect makes of level x.
  for (size_t i = 0; i < picture.bytes.size(); ++i) picture.bytes[i] = static_cast<uint8_t>(i / 4);
  return picture;
}

// Renders the ramp with the exposure effect still open and returns channel 2 as a table from old
// level to new, so bytes[64] is what became of level 64. Channel 0 must come through unchanged.
Picture exposed(float exposure, int32_t mode) {
  const Editor session(ramp());
  EXPECT_OK(orba_beginExposure(session));
  EXPECT_OK(orba_setExposureMode(session, mode));
  EXPECT_OK(orba_setExposure(session, exposure));
  const Picture result = pixelsOf(session);
  EXPECT_EQ(result.channel(0), ramp().channel(0));
  return result.channel(2);
}

TEST(Effects, GeometryIsIndexArithmeticAndUndoesStepByStep) {
  const Picture source = scene(77, 45);
  const Picture turned = turnedClockwise(source);
  const Picture cropped = turned.crop({3, 9, 31, 50});
  for (const UTIL_POINT shifts : {UTIL_POINT{3, 3}, {7, 4}}) {
    const Editor session(source);
    ASSERT_OK(orba_uthSetRenderBlockSize(session, shifts.x, shifts.y));
    ASSERT_OK(rotate(session, ORBA_ROTATE_CLOCKWISE));
    ASSERT_OK(orba_doCrop(session, {3, 9, 31, 50}));
    ASSERT_OK(orba_beginFlip(session));
    // An open flip that has not been set yet changes nothing.
    EXPECT_EQ(pixelsOf(session), cropped);
    ASSERT_OK(orba_setFlip(session, ORBA_FLIP_VERTICAL | ORBA_FLIP_HORIZONTAL));
    ASSERT_OK(orba_endFlip(session));
    // A flip along both axes is a half turn, hence two quarter turns of the cropped picture.
    EXPECT_EQ(pixelsOf(session), turnedClockwise(turnedClockwise(cropped)));

    // The undo takes back the flip alone; the crop and the rotation stay.
    ASSERT_OK(orba_undo(session));
    EXPECT_EQ(pixelsOf(session), cropped);
    ASSERT_OK(orba_doEllipticCrop(session, {-5, 2, 10, 20}));
    const Picture ellipse = pixelsOf(session);
    // The rectangle starts 5 columns left of the picture. It must be moved to x = 0 with its width
    // kept: cut off at the edge it would be 5 columns wide, and column 5, compared here, would not
    // exist. Rows are offset by the rectangle's y, so row 8 of the result is row 10 of the
    // picture.
    EXPECT_EQ(ellipse.crop({4, 8, 2, 4}), cropped.crop({4, 10, 2, 4}));
    // The corner lies outside the ellipse, where channel 0 is cleared.
    EXPECT_EQ(ellipse.at(0, 0), 0);
    ASSERT_OK(orba_undoAll(session));
    EXPECT_EQ(pixelsOf(session), source);
  }
}

TEST(Effects, BrightnessRunsFromBlackToWhite) {
  // A brightness of 0.004 is less than half a percent and leaves all levels alone. Full brightness
  // does not quite reach white: black ends at 255 * 255 >> 8 = 254. Full darkness does reach
  // black.
  const struct {
    float brightness;
    int luma0, luma255, chroma0, chroma255;
  } cases[] = {{0.004f, 0, 255, 0, 255}, {1, 254, 255, 127, 128}, {-1, 0, 0, 128, 128}};
  for (const auto& c : cases) {
    const Editor session(ramp(), kAyuv);
    ASSERT_OK(brighten(session, c.brightness));
    const Picture result = pixelsOf(session, kAyuv);
    EXPECT_EQ((std::array<int, 4>{result.at(0, 0, 1), result.at(255, 0, 1), result.at(0, 0, 2), result.at(255, 0, 3)}),
              (std::array{c.luma0, c.luma255, c.chroma0, c.chroma255}));
  }
}

// Each percent of brightness moves luma 2.55 levels in 256 of its way to white (or black), and chroma as far toward
// neutral; every level, at every percent, against that rule.
TEST(Effects, BrightnessMovesEveryLevelByItsRule) {
  for (int percent = -100; percent <= 100; ++percent) {
    SCOPED_TRACE(percent);
    const Editor session(ramp(), kAyuv);
    // The quarter percent away from zero keeps float rounding from slipping to the neighbouring
    // percent, whether the effect truncates or rounds. The clamp keeps 100.25 percent within the
    // range of 1.
    ASSERT_OK(brighten(session,
                       std::clamp((static_cast<float>(percent) + (percent < 0 ? -0.25f : 0.25f)) / 100, -1.0f, 1.0f)));
    const Picture result = pixelsOf(session, kAyuv);
    // The shift rounds down, so the two directions differ: 1 percent gives 2 but -1 gives -3, and
    // 100 gives 255 but -100 gives -256.
    const int k = percent * 167117 >> 16;
    for (int level = 0; level < 256; ++level) {
      // At 50 percent k is 127: level 100 as luma gains 155 * 127 >> 8 = 76 and becomes 176, and
      // as chroma gains 28 * 127 >> 8 = 13 and becomes 113.
      const int luma = level + ((k > 0 ? 255 - level : level) * k >> 8);
      const int toNeutral = (128 - level) * k >> 8;
      // When darkening k is negative, and so toNeutral points away from 128; subtracting it turns
      // the move back toward neutral.
      const int chroma = k > 0 ? level + toNeutral : level - toNeutral;
      ASSERT_EQ((std::array<int, 3>{result.at(level, 0, 1), result.at(level, 0, 2), result.at(level, 0, 3)}),
                (std::array{luma, chroma, chroma}))
          << "at level " << level;
    }
  }
}

// Blocks of any size, whose last pixels do not fill a vector, and alpha that stays as it is.
TEST(Effects, BrightnessMovesEveryPixelOfAnOddPicture) {
  Picture picture{37, 5, 4, Random().bytes(size_t{37} * 5 * 4)};
  for (size_t i = 0; i < picture.bytes.size(); i += 4) picture.bytes[i] = 255;
  for (const int percent : {-60, -1, 0, 7, 100}) {
    SCOPED_TRACE(percent);
    const Editor session(picture, kAyuv);
    ASSERT_OK(brighten(session,
                       std::clamp((static_cast<float>(percent) + (percent < 0 ? -0.25f : 0.25f)) / 100, -1.0f, 1.0f)));
    const Picture result = pixelsOf(session, kAyuv);
    const int k = percent * 167117 >> 16;
    for (size_t i = 0; i < picture.bytes.size(); i += 4) {
      const int luma = picture.bytes[i + 1];
      const auto chroma = [&](int level) {
        return k > 0 ? level + ((128 - level) * k >> 8) : level - ((128 - level) * k >> 8);
      };
      ASSERT_EQ((std::array<int, 4>{result.bytes[i], result.bytes[i + 1], result.bytes[i + 2], result.bytes[i + 3]}),
                (std::array{255, luma + ((k > 0 ? 255 - luma : luma) * k >> 8), chroma(picture.bytes[i + 2]),
                            chroma(picture.bytes[i + 3])}))
          << "pixel " << i / 4;
    }
  }
}

TEST(Effects, ExposureFollowsItsGammaCurve) {
  EXPECT_EQ(exposed(0, ORBA_EXPOSURE_GAMMA), ramp().channel(0));
  // Each pair is an exposure and the gamma expected for it. At 0.5 the gamma is 4, so level 64
  // goes to about 180; at -0.5 it is 0.5, so level 64 falls to about 16.
  for (const auto& [exposure, gamma] : {std::pair{-0.5f, 0.5}, {0.05f, 1.05}, {0.5f, 4}, {1.5f, 11}}) {
    const Picture curve = exposed(exposure, ORBA_EXPOSURE_GAMMA);
    EXPECT_TRUE(std::ranges::is_sorted(curve.bytes));
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(curve.bytes[i], 255 * std::pow(i / 255.0, 1 / gamma), 1.15) << exposure;
  }
}

/// The gain family's tone table, step by step as the exposure effect defines it: a gain curve when brightening, a
/// blend of the identity with a bias curve when darkening, over the fixed-point curve functions (tested with the
/// foundation).
Bytes gainCurveModel(float exposure) {
  // The range of exposure is -1 to 1.5, which becomes -166 to 249.
  const float a = std::clamp(exposure * 166, -166.0f, 249.0f);
  const auto clampedByte = [](int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 65535) >> 8);
  };
  Bytes table(256);
  if (a >= 0) {
    const auto whole = static_cast<uint32_t>(a * 65536);
    int64_t gain = ((196 * int64_t{whole}) >> 16) + 32768;
    // The line above reaches 65304 exactly at a = 166. From there a flatter line adds up to 231,
    // so the gain ends at 65535 when a is 249.
    if (gain > 65304) gain = 65304 + static_cast<int64_t>((a - 166) / 83 * 231);
    // In 16.16 fixed point this is 1 / (1 + a / 5): 65536 at a = 0, and 3724 at a = 83. Beyond 166
    // it is scaled down further, to 0 at 249.
    auto mid = 0x1000000u / (((whole / 5) + 0x10000u) >> 8);
    if (a > 166) mid = static_cast<uint32_t>(static_cast<float>(mid) * ((249 - a) / 83));
    for (int i = 0; i < 256; ++i) {
      table[i] = clampedByte(zolmath_ixGain(i << 8, static_cast<ZOLFIXED>(gain), static_cast<ZOLFIXED>(mid)));
    }
    return table;
  }
  // The weights of the identity and of the biased curve, a quarter and three quarters, add up to
  // 65536. Both branches keep that sum, so the shift by 16 below gives a level again.
  int64_t v = 0, s = 0, identity = 16384, biased = 49152;
  if (a >= -100) {
    const auto x = static_cast<uint32_t>(-a * 65536);
    v = 32768 - ((int64_t{zolmath_ixLn(static_cast<ZOLFIXED>(x))} * 25) >> 8);
    s = std::min<int64_t>((301 * int64_t{x}) >> 16, 32768);
  } else {
    // Past -100 the bias stays as it is at -100 (301 * 100 = 30100), so the curves join, and only
    // the weight moves over to the biased curve. At exposure -0.7, a is -116.2 and d is 4021,
    // giving weights of 12363 and 53173.
    const auto d = static_cast<int64_t>((-100 - a) * 248.24243f);
    v = 32768 - ((int64_t{zolmath_ixLn(100 * 65536)} * 25) >> 8);
    s = 30100;
    identity -= d;
    biased += d;
  }
  // The logarithm of a tiny loss would push the bias above a half, and so brighten: it stops at a half, the identity.
  const auto bias = static_cast<ZOLFIXED>(std::min<int64_t>((32768 + v - s) >> 1, 32768));
  for (int i = 0; i < 256; ++i) {
    table[i] = static_cast<uint8_t>((i * identity + biased * clampedByte(zolmath_ixBias(bias, i << 8))) >> 16);
  }
  return table;
}

// effects.h says that 0 changes nothing, in either mode; the gain curve's rounding used to move four levels by one.
TEST(Effects, ExposureZeroIsTheIdentityInBothModes) {
  for (const int32_t mode : {ORBA_EXPOSURE_GAMMA, ORBA_EXPOSURE_GAIN}) {
    EXPECT_EQ(exposed(0, mode), ramp().channel(2)) << "mode " << mode;
  }
}

TEST(Effects, ExposureGainBrightensAndDarkens) {
  // The values fall on both sides of the model's joints: 1.0 lands on a = 166 and 1.2 beyond it,
  // -0.6 gives -99.6 and -0.7 gives -116.2, and 1.5 and -1.0 are the ends. -0.0001 needs the limit
  // on the bias.
  for (const float exposure : {0.5f, 0.01f, 1.0f, 1.2f, 1.5f, -0.0001f, -0.3f, -0.6f, -0.7f, -1.0f}) {
    const Bytes curve = exposed(exposure, ORBA_EXPOSURE_GAIN).bytes;
    EXPECT_EQ(curve, gainCurveModel(exposure)) << exposure;
    EXPECT_TRUE(std::ranges::is_sorted(curve)) << exposure;
  }
  // These two check the direction without relying on the model.
  EXPECT_GT(exposed(0.5f, ORBA_EXPOSURE_GAIN).bytes[64], 64);
  EXPECT_LT(exposed(-0.3f, ORBA_EXPOSURE_GAIN).bytes[64], 64);
}

// Levels up to 8 only strengthen the default curves; beyond, the gamma rises and the dark gain falls along lines.
TEST(Effects, LocalBoostLevelsSetTheirParameters) {
  const Editor session(scene(16, 16));
  ASSERT_OK(orba_beginLocalBoost(session));
  for (const uint32_t level : {0u, 1u, 8u, 9u, 10u, 14u}) {
    ASSERT_OK(orba_setLocalBoost(session, nullptr, nullptr, nullptr, nullptr, &level));
    void* stored = nullptr;
    ASSERT_OK(mha_getParams(xmif_getCurrentEffect(session)->filter, &stored));
    const auto& params = *static_cast<const IPLFLOCALINTENSITYBOOST_PARAMS*>(stored);
    const auto l = static_cast<int32_t>(level);
    // The lines do not meet the constants: gamma is 124518 at level 8 and 126007 at level 9.
    EXPECT_EQ(params.gamma, level <= 8 ? 0x1E666 : 2979 * l + 99196) << level;
    EXPECT_EQ(params.darkGain, level <= 8 ? 0xA000 : 51092 - 1192 * l) << level;
    EXPECT_EQ(params.brightGain, 0x8000) << level;
    // 27 * 9 is 243, but 27 * 10 would pass 256, where the strength stops.
    EXPECT_EQ(params.strength, level <= 9 ? 27 * level : 256u) << level;
  }
  const uint32_t tooHigh = 15;
  EXPECT_EQ(orba_setLocalBoost(session, nullptr, nullptr, nullptr, nullptr, &tooHigh), ZOLERR_BAD_ARGUMENT);
  ASSERT_OK(orba_endLocalBoost(session));
}

TEST(Effects, LocalBoostLiftsShadowsWhateverTheBlockSize) {
  for (const UTIL_SIZE size : {UTIL_SIZE{811, 91}, {300, 1}}) {
    Picture source = scene(size.width, size.height);
    for (int y = 0; y < size.height; ++y) {
      // Darkens the left half only, so that one picture has shadows to lift and a part that should
      // stay much as it is.
      for (int x = 0; x < size.width / 2; ++x) source.at(x, y, 1) /= 5;
    }
    const auto boosted = [&](uint32_t level, int shift) {
      const Editor session(source, kAyuv);
      EXPECT_OK(orba_uthSetRenderBlockSize(session, shift, shift));
      EXPECT_OK(boost(session, level));
      const Picture first = pixelsOf(session, kAyuv);
      // The second render of the same session must repeat the first one exactly.
      EXPECT_EQ(pixelsOf(session, kAyuv), first) << "without a second analysis";
      return first;
    };
    EXPECT_EQ(boosted(0, 5), source);
    const Picture lifted = boosted(8, 3);
    EXPECT_EQ(boosted(8, 7), lifted);
    const int y = size.height / 2;
    // In the picture of a single row y is 0, and its 300 columns have no column 700, so these
    // checks are for the large picture only. Column 100 is in the darkened half, column 700 in the
    // other.
    if (y > 0) {
      EXPECT_GT(lifted.at(100, y, 1), 2 * source.at(100, y, 1));
      EXPECT_NEAR(lifted.at(700, y, 1), source.at(700, y, 1), 40);
    }
  }
}

TEST(Effects, OutliveTheirSourceAndAnalyseTheNextOne) {
  Picture next = scene(64, 48, 2);
  const Editor expected(next);
  const Editor session(scene(300, 40));
  ASSERT_OK(boost(expected, 9));
  ASSERT_OK(boost(session, 9));
  // Renders once so that the effect has worked on the first source; whatever it learnt there must
  // not carry over to the next.
  pixelsOf(session);
  const ImageOver image(next, UTIL_COLORMODE_ARGB8888);
  EXPECT_EQ(orba_setSourceImageFile(session, "", ORBA_IMAGEFORMAT_PNG), ZOLERR_FILE_OPEN);
  // The failed change of source leaves the old one in place.
  EXPECT_EQ(currentSize(session), (UTIL_SIZE{300, 40}));
  ASSERT_OK(orba_setSourceImageRaw(session, &image.image));
  EXPECT_EQ(pixelsOf(session), pixelsOf(expected));
}

TEST(Effects, OnlyOneIsOpenAndItBlocksUndoAcrossRenders) {
  const Editor session(scene(16, 16));
  EXPECT_EQ(orba_setBrightness(session, 0), ZOLERR_WRONG_STATE);
  ASSERT_OK(orba_beginBrightness(session));
  EXPECT_EQ(orba_beginExposure(session), ZOLERR_WRONG_STATE);
  EXPECT_EQ(orba_setExposure(session, 0), ZOLERR_WRONG_STATE);
  EXPECT_EQ(orba_setBrightness(session, NAN), ZOLERR_BAD_ARGUMENT);
  // Ending an effect that is not open succeeds and leaves the open one alone, as the later call
  // that sets the brightness shows.
  EXPECT_OK(orba_endExposure(session));
  pixelsOf(session);
  EXPECT_EQ(orba_undo(session), ZOLERR_WRONG_STATE);
  EXPECT_OK(orba_setBrightness(session, 0.5f));
  EXPECT_OK(orba_endBrightness(session));
  EXPECT_OK(orba_undo(session));
  // Starts at 1, so that the check passes only if the call writes 0.
  int canUndo = 1;
  EXPECT_OK(orba_canUndo(session, &canUndo));
  EXPECT_FALSE(canUndo);
}

TEST(Effects, AFailedStepLeavesThePictureAsItWas) {
  const Picture source = scene(24, 16);
  failEachAllocation([&]() -> ZOLERROR {
    Picture pixels = source;
    const ImageOver image(pixels, UTIL_COLORMODE_ARGB8888);
    OwnedSession session;
    ZOL_TRY(orba_newSessionWithRaw(&image.image, session.receive()));
    const ZOLERROR cropped = orba_doCrop(session.get(), {1, 1, 9, 9});
    // After a failed crop the rotation is not tried, and the crop's code stands for both.
    const ZOLERROR rotated = ZOL_FAILED(cropped) ? cropped : rotate(session.get(), ORBA_ROTATE_CLOCKWISE);
    if (!ZOL_FAILED(rotated)) return rotated;
    // Only the steps that failed are repeated. A crop that succeeded must not be, as it would cut
    // the picture twice.
    if (ZOL_FAILED(cropped)) {
      EXPECT_OK(orba_doCrop(session.get(), {1, 1, 9, 9}));
    }
    EXPECT_OK(rotate(session.get(), ORBA_ROTATE_CLOCKWISE));
    EXPECT_EQ(pixelsOf(session.get()), turnedClockwise(source.crop({1, 1, 9, 9})));
    return rotated;
  });
}

TEST(EffectModules, ChangeAnEarlierEffectInAStepOfTheirOwn) {
  const Picture source = scene(40, 30);
  const EffectClass crop{IPLFCROP_TYPEID, IPLFCrop_Construct};
  // Allocates a parameter block and gives up its ownership, so that the call it is passed to takes
  // it over.
  const auto block = [](UTIL_RECT rect) { return allocate<UTIL_RECT>(rect).release(); };
  Editor session(source);
  MHA_FILTER *first = nullptr, *second = nullptr;
  ASSERT_OK(_applyStdEffect(session, crop, EffectTarget::kNewestEffect, block({0, 0, 9, 9}), &first));
  ASSERT_OK(_applyStdEffect(session, crop, EffectTarget::kNewestEffect, block({1, 1, 20, 10}), &second));
  // The newest effect is already a crop, so the second call changes it instead of adding another;
  // a 20 by 10 crop would not fit inside the first one's 9 by 9.
  EXPECT_EQ(first, second);
  ASSERT_OK(rotate(session, ORBA_ROTATE_CLOCKWISE));
  EXPECT_EQ(xmif_getFilterIfCurrent(session, crop.id), nullptr);

  void* params = block({2, 2, 12, 8});
  // The crop now lies beneath the rotation, and kAnyEffect still finds it there.
  ASSERT_OK(_applyStdEffect(session, crop, EffectTarget::kAnyEffect, block({2, 2, 12, 8}), &second));
  ASSERT_OK(_addURInternalFilterUpdate(*session.get(), second, block({1, 1, 20, 10}), &params));
  // The new crop of 12 by 8, turned by the rotation that follows it.
  EXPECT_EQ(currentSize(session), (UTIL_SIZE{8, 12}));
  // Takes back the change to the crop but not the rotation, although the rotation was applied
  // before that change.
  ASSERT_OK(orba_undo(session));
  EXPECT_EQ(pixelsOf(session), turnedClockwise(source.crop({1, 1, 20, 10})));

  ASSERT_OK(_takeOwnership(*session.get(), params, oslmem_free));
  // The address of a local variable serves as the second owned pointer. Its destructor must not
  // run, so it is released before the session closes.
  ASSERT_OK(_takeOwnership(*session.get(), &params, [](void*) { ADD_FAILURE() << "released, yet destroyed"; }));
  _releaseOwnership(*session.get(), &params);
  // Closes the session here, since its destructor would run only after the count of live blocks.
  session.close();
  EXPECT_EQ(heap.liveBlocks, 0u);
}

}  // namespace
}  // namespace fotoquel::test
