// The GIF files of the corpus against the frames that come with them.
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "fotoquel/codec/gif.h"
#include "tests/codec/decoding.h"

namespace fotoquel::test {
namespace {

const std::map<std::string, ZOLERROR> kNotWhole = {
    // No frame, or the file ends inside the first one's colour table.
    {"no-data", ZOLERR_DOES_NOT_FIT},
    {"max-size", ZOLERR_DOES_NOT_FIT},
    {"zero-width", ZOLERR_DOES_NOT_FIT},
    {"zero-height", ZOLERR_DOES_NOT_FIT},
    {"zero-size", ZOLERR_DOES_NOT_FIT},
    {"image-zero-height", ZOLERR_DOES_NOT_FIT},
    {"image-zero-size", ZOLERR_DOES_NOT_FIT},
    // A frame without pixels.
    {"image-zero-width", ZOLERR_CORRUPT_DATA},
    // Beyond the image limit.
    {"max-width", ZOLERR_BAD_SIZE},
    {"max-height", ZOLERR_BAD_SIZE},
    // Bad codes and code sizes.
    {"invalid-code", ZOLERR_DOES_NOT_FIT},
    {"overflow-codes", ZOLERR_DOES_NOT_FIT},
    {"overflow-codes-max", ZOLERR_DOES_NOT_FIT},
};

/// The corpus leaves transparent what no frame covers; the library paints the background colour there.
const std::set<std::string> kShowsBackground = {"dispose-restore-background", "image-inside-bg", "missing-pixels"};

/// The corpus cuts off a frame that juts out; the library enlarges the screen.
const std::set<std::string> kGrows = {"image-outside-bg", "image-overlap-bg"};

/// The suite counts a frame without a delay as one with those after it, up to one with a delay, and shows only the
/// last of them: these are the frames that it shows, where they are not all of them.
const std::map<std::string, std::vector<uint32_t>> kShownFrames = {
    {"animation-multi-image", {0, 2, 4, 6}},
    {"animation-multi-image-explicit-zero-delay", {0, 2, 4, 6}},
    {"dispose-restore-previous", {1, 2, 3, 4}},
    {"high-color", {3}},
    {"images-combine", {3}},
    {"images-overlap", {1}},
    // The suite shows nothing of an index beyond the colour table, and of a file with a plain-text extension; the
    // library shows their one image. The index 2 of a table of two colours wraps to the first, black, which is also
    // what ImageMagick shows for it.
    {"invalid-colors", {}},
    {"plain-text", {}},
};

std::vector<Bytes> expectedFrames(const std::string& name) {
  const Bytes text = readFile(corpusPath("gif/" + name + ".conf"));
  std::istringstream words(std::string(text.begin(), text.end()));
  std::vector<Bytes> frames;
  for (std::string word; words >> word;) {
    if (word.ends_with(".rgba")) frames.push_back(readFile(corpusPath("gif/" + word)));
  }
  return frames;
}

bool matches(const Picture& picture, const Bytes& rgba, bool onlyWhereOpaque) {
  if (picture.bytes.size() != rgba.size()) return false;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (onlyWhereOpaque && rgba[i + 3] == 0) continue;
    if (picture.bytes[i] != rgba[i + 3] || !std::equal(&rgba[i], &rgba[i + 3], &picture.bytes[i + 1])) return false;
  }
  return true;
}

void checkFile(const std::string& path) {
  const std::string name = std::filesystem::path(path).stem();
  const Bytes file = readFile(path);
  const Outcome first = decodeFile(ORBA_IMAGEFORMAT_GIF, file);
  ASSERT_EQ(first.result, kNotWhole.contains(name) ? kNotWhole.at(name) : ZOLERR_OK);
  if (first.result != ZOLERR_OK) return;

  Decoding decoding(ORBA_IMAGEFORMAT_GIF, file);
  ASSERT_OK(decoding.parse());
  const std::vector<Bytes> expected = expectedFrames(name);
  const uint32_t count = zolgif_getNumberOfFrames(decoding.find<ZOLGIF_DECODER>(GIF_ZOLDECODER_IID));
  std::vector<uint32_t> shown(count);
  std::iota(shown.begin(), shown.end(), 0);
  if (kShownFrames.contains(name)) shown = kShownFrames.at(name);
  ASSERT_EQ(shown.size(), expected.size());
  // Every frame is shown, or leads up to one that is; a file that the suite shows nothing of has one frame.
  EXPECT_EQ(shown.empty() ? 0 : shown.back(), count - 1);
  for (size_t i = 0; i < shown.size(); ++i) {
    Picture picture = decoding.frame(shown[i]);
    if (kGrows.contains(name)) picture = picture.crop({0, 0, 2, 2});
    EXPECT_TRUE(matches(picture, expected[i], kShowsBackground.contains(name) || kGrows.contains(name)))
        << "frame " << shown[i] << " as the suite's " << i;
  }
}

TEST(Gif, Corpus) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<std::string> paths = corpusFiles("gif", ".gif");
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    checkFile(path);
  }
}

}  // namespace
}  // namespace fotoquel::test
