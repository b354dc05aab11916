#include "tests/session/session_rig.h"
#include "tests/support/data.h"
#include "tests/support/heap.h"

namespace fotoquel::test {
namespace {

// Larger pictures are rendered reduced, which reaches every decoder's scaling too.
constexpr int32_t kLargestSide = 640;

/// What a session shows of a file, as an application would open it, with fresh memory holding `fill`.
Bytes renderedWithFill(const Bytes& file, int fill) {
  heap.fill = fill;
  Bytes copy = file;
  UTIL_BUFFER buffer{static_cast<uint32_t>(copy.size()), copy.data()};
  ORBA_IMAGEFORMAT format = ORBA_IMAGEFORMAT_UNKNOWN;
  OwnedSession session;
  UTIL_SIZE size{};
  Bytes shown;
  if (orba_getImageTypeFromHdrMem(&buffer, &format) == ZOLERR_OK &&
      orba_newSessionWithBuffer(&buffer, format, session.receive()) == ZOLERR_OK &&
      orba_getCurrentImageSize(session.get(), &size) == ZOLERR_OK) {
    // The library allocates the target too, so that a pixel that no step writes shows the fill.
    OwnedImage target;
    if (orba_createImage(nullptr, std::min(size.width, kLargestSide), std::min(size.height, kLargestSide), 0,
                         UTIL_COLORMODE_ARGB8888, target.receive()) == ZOLERR_OK &&
        orba_renderAsRawToBuffer(session.get(), target.get(), ORBA_OUTPUT_FIT, nullptr) == ZOLERR_OK)
      shown.assign(target->buffer->data, target->buffer->data + target->buffer->size);
  }
  heap.fill = -1;
  return shown;
}

TEST(HeapFill, NoPixelOfTheCorpusOrItsTruncationsComesFromFreshMemory) {
  SKIP_WITHOUT_CORPUS();
  constexpr double kCuts[] = {1.0, 0.9, 0.6, 0.3};
  int pictures = 0;
  for (const char* folder : {"jpeg", "png", "gif", "bmp", "tiff", "photos"}) {
    for (const std::string& path : corpusFiles(folder)) {
      const Bytes whole = readFile(path);
      for (const double cut : kCuts) {
        const Bytes file(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() * cut));
        const Bytes zeros = renderedWithFill(file, 0x00);
        const Bytes ones = renderedWithFill(file, 0xFF);
        EXPECT_TRUE(zeros == ones) << path << " cut to " << file.size() << " bytes";
        pictures += !zeros.empty();
      }
    }
  }
  EXPECT_GT(pictures, 400);
}

}  // namespace
}  // namespace fotoquel::test
