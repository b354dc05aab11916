/*
 * Runs ImageMagick's convert as a separate process and exchanges raw pixels with it through
 * temporary files. ImageMagick's raw format puts alpha last and Picture puts it first, so colour
 * pixels are rotated on the way in and out.
 */
#include "tests/support/magick_peer.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/check.h"

namespace fotoquel::test {
namespace {

bool convert(const std::string& arguments) { return std::system(("convert -quiet " + arguments).c_str()) == 0; }

// Moves each pixel's first `count` bytes to its end.
void rotateChannels(Bytes& bytes, int count) {
  // A count of 3 turns R, G, B, A into A, R, G, B, and a count of 1 turns it back.
  for (auto pixel = bytes.begin(); pixel != bytes.end(); pixel += 4) std::rotate(pixel, pixel + count, pixel + 4);
}

}  // namespace

Picture readWithMagick(const std::string& path, const std::string& options) {
  const TempFile size, pixels;
  // Raw pixels carry no size, so it goes to a file of its own, written after the options have had
  // their effect.
  if (!convert("'" + path + "[0]' " + options + " -format '%w %h' -write info:" + size.path() +
               " -depth 8 rgba:" + pixels.path())) {
    return {};
  }
  Picture picture;
  const Bytes text = size.read();
  EXPECT_EQ(std::sscanf(std::string(text.begin(), text.end()).c_str(), "%d %d", &picture.width, &picture.height), 2);
  picture.bytes = pixels.read();
  rotateChannels(picture.bytes, 3);
  return picture;
}

Bytes encodeWithMagick(const Picture& picture, const std::string& format, const std::string& options) {
  const bool grey = picture.channels == 1;
  Bytes samples = picture.bytes;
  if (!grey) rotateChannels(samples, 1);
  const TempFile pixels(samples), file;
  // Size and depth must stand before the raw input, which has no header to give them.
  EXPECT_TRUE(convert("-size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " -depth 8 " +
                      (grey ? "gray:" : "rgba:") + pixels.path() + " " + options + " " + format + ":" + file.path()));
  return file.read();
}

}  // namespace fotoquel::test
