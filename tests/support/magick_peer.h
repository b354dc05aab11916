// Reading and writing picture files through ImageMagick, as a second opinion. For *_peer_test.cpp files only.
#pragma once

#include "tests/support/picture.h"

namespace fotoquel::test {

/// The A, R, G, B pixels of a file's first frame, after `options`; empty when ImageMagick cannot read it.
Picture readWithMagick(const std::string& path, const std::string& options = "");

/// The file that ImageMagick makes of a grey or A, R, G, B picture. `format` is one of its names, such as "bmp3".
Bytes encodeWithMagick(const Picture& picture, const std::string& format, const std::string& options = "");

}  // namespace fotoquel::test
