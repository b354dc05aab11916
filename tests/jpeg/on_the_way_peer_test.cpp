/*
 * Encodes one scene with libjpeg under several samplings, restart intervals and table settings,
 * then has the shared check compare the index recorded while the file is walked with the one its
 * preparation gives.
 */
#include "tests/jpeg/on_the_way_check.h"
#include "tests/support/jpeg_peer.h"

namespace fotoquel::test {
namespace {

TEST(IndexOnTheWayAndLibjpeg, RestartsAndTablesOfTheirOwnGiveThePreparedIndex) {
  const Picture picture = scene(301, 187);
  for (const ORBA_COLORSPACING spacing : {0x221111, 0x211111, 0x111111, 0x110000, 0x121111, 0x411111}) {
    for (const JpegOptions& options : {JpegOptions{spacing, 97, 1}, JpegOptions{spacing, 90, 7, false, true},
                                       JpegOptions{spacing, 75, 0, false, true}}) {
      const Bytes file = encodeWithLibjpeg(picture, options);
      for (const Walk& walk : {Walk{}, Walk{.tileWidth = 40, .tileHeight = 8, .cacheMcus = 2}, Walk{.random = true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << spacing << std::dec << ", restarts " << options.restartInterval
                                        << ", tiles " << walk.tileWidth << " x " << walk.tileHeight
                                        << (walk.random ? ", random" : ""));
        // The second argument is the prefetch flag; taking it from the options varies it without a
        // further loop.
        expectTheWayToGiveThePreparedIndex(file, options.optimised, walk);
      }
    }
  }
}

}  // namespace
}  // namespace fotoquel::test
