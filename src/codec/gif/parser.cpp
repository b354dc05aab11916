// The one pass over a GIF file that lists its frames.
#include "codec/framework/reading.h"
#include "codec/gif/decoder.h"
#include "foundation/cpp_helpers/bytes.h"

using namespace fotoquel;
using namespace fotoquel::gif;

namespace {

enum Introducer : uint8_t { kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B };
enum Label : uint8_t { kGraphicControl = 0xF9 };

/// The flags of the screen and of an image.
struct Flags {
  uint8_t bits;

  bool hasColorTable() const { return (bits & 0x80) != 0; }
  bool interlaced() const { return (bits & 0x40) != 0; }
  uint32_t indexBits() const { return (bits & 7) + 1; }
};

struct ScreenDescriptor {
  uint8_t width[2], height[2];
  Flags flags;
  uint8_t backgroundIndex, aspectRatio;
};

struct ImageDescriptor {
  uint8_t left[2], top[2], width[2], height[2];
  Flags flags;
};

struct ControlBlock {
  uint8_t size, flags, delay[2], transparentIndex, terminator;

  GraphicControl values() const {
    return {flags >> 2 & 7u, loadLittle<uint16_t>(delay),
            (flags & 1) != 0 ? int{transparentIndex} : ZOLGIF_NO_TRANSPARENCY};
  }
};

/// A screen grows to hold a frame that juts out, unless it would reach this size. Such a frame moves to the screen's
/// edge instead, at its own size, and the screen grows only as far as the frame itself is long.
constexpr int32_t kScreenGrowthLimit = 1024;

void fitSide(int32_t& start, int32_t length, int32_t& screen) {
  if (start + length <= screen) return;
  if (start + length >= kScreenGrowthLimit) start = 0;
  screen = std::max(screen, start + length);
}

void fitToScreen(UTIL_RECT& frame, UTIL_SIZE& screen) {
  if (screen.width == 0) screen.width = frame.width;
  if (screen.height == 0) screen.height = frame.height;
  if (screen.width == 0 || screen.height == 0) return;
  fitSide(frame.x, frame.width, screen.width);
  fitSide(frame.y, frame.height, screen.height);
}

/// A canvas of indices is shown with the colours and the transparency of the last frame drawn. That will do until older
/// pixels show through a frame which reads their indices differently.
bool needsFullColor(const ZOLGIF_DECODER& decoder) {
  const UTIL_SIZE screen = decoder.header->screen;
  bool mixed = false;
  for (uint32_t i = 1; i < decoder.frames.size(); ++i) {
    const ZOLGIF_IMAGE& frame = *decoder.frames[i];
    const int32_t transparentIndex = zolgif_getTransparencyIndex(&decoder, i);
    const bool transparent = transparentIndex != ZOLGIF_NO_TRANSPARENCY;
    const bool narrower = frame.rect.width != screen.width, lower = frame.rect.height != screen.height;
    mixed = mixed || transparentIndex != zolgif_getTransparencyIndex(&decoder, i - 1) ||
            std::memcmp(zolgif_getColorMap(&decoder, i), zolgif_getColorMap(&decoder, i - 1), sizeof(RgbPalette)) != 0;
    if (mixed && (transparent || narrower || lower)) return true;
    if (frame.localColors && (transparent || (narrower && lower))) return true;
  }
  return false;
}

ZOLERROR readColors(QXSTREAM* stream, uint32_t indexBits, RgbPalette& colors) {
  return readExactly(stream, std::span(colors).first(kRgbBytes << indexBits));
}

/// Each step makes one read and names the next step, so that a step which must wait is simply repeated.
class Parser {
 public:
  ZOLERROR parse(ZOLGIF_DECODER& decoder) {
    while (step_ != nullptr) {
      const ZOLERROR result = (this->*step_)(decoder);
      if (result == ZOLERR_END_OF_STREAM && inBlocks_) break;
      ZOL_TRY(result);
    }
    if (decoder.frames.empty()) return ZOLERR_DOES_NOT_FIT;
    ZOL_TRY(checkPictureSize(decoder.header->screen.width, decoder.header->screen.height));
    decoder.composite = needsFullColor(decoder);
    return zolgif_createLzw(kMaxCodes, decoder.lzw.receive());
  }

 private:
  using Step = ZOLERROR (Parser::*)(ZOLGIF_DECODER&);

  ZOLERROR then(Step step) {
    step_ = step;
    return ZOLERR_OK;
  }

  ZOLERROR readSignature(ZOLGIF_DECODER& decoder) {
    constexpr std::string_view kOldSignature = "GIF87a", kNewSignature = "GIF89a";
    int known = 0;
    ZOL_TRY(peekSignature(decoder.stream, {kOldSignature, kNewSignature}, &known));
    if (!known) return ZOLERR_UNSUPPORTED_FORMAT;
    qxstream_skip(decoder.stream, kNewSignature.size());
    return then(&Parser::readScreen);
  }

  ZOLERROR readScreen(ZOLGIF_DECODER& decoder) {
    ScreenDescriptor screen;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(screen)));
    const UTIL_SIZE size{loadLittle<uint16_t>(screen.width), loadLittle<uint16_t>(screen.height)};
    decoder.header.reset(allocate<ZOLGIF_HEADER>(size, screen.flags.indexBits(), screen.backgroundIndex).release());
    if (!decoder.header) return ZOLERR_NO_MEMORY;
    return then(screen.flags.hasColorTable() ? &Parser::readGlobalColors : &Parser::readIntroducer);
  }

  ZOLERROR readGlobalColors(ZOLGIF_DECODER& decoder) {
    ZOL_TRY(readColors(decoder.stream, decoder.header->indexBits, decoder.header->colors));
    return then(&Parser::readIntroducer);
  }

  ZOLERROR readIntroducer(ZOLGIF_DECODER& decoder) {
    inBlocks_ = true;
    Introducer introducer;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(introducer)));
    switch (introducer) {
      case kExtension: return then(&Parser::readLabel);
      case kImage: return then(&Parser::readImageDescriptor);
      case kTrailer: return then(nullptr);
    }
    return ZOLERR_OK;
  }

  ZOLERROR readLabel(ZOLGIF_DECODER& decoder) {
    Label label;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(label)));
    // Every other extension, known or not, is a run of sub-blocks that delimits itself.
    return then(label == kGraphicControl ? &Parser::readControl : &Parser::skipSubBlock);
  }

  ZOLERROR readControl(ZOLGIF_DECODER& decoder) {
    ControlBlock block;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(block)));
    control_ = block.values();
    return then(&Parser::readIntroducer);
  }

  ZOLERROR readImageDescriptor(ZOLGIF_DECODER& decoder) {
    ImageDescriptor image;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(image)));
    frame_.reset(allocate<ZOLGIF_IMAGE>().release());
    if (!frame_) return ZOLERR_NO_MEMORY;
    frame_->rect = {loadLittle<uint16_t>(image.left), loadLittle<uint16_t>(image.top),
                    loadLittle<uint16_t>(image.width), loadLittle<uint16_t>(image.height)};
    frame_->interlaced = image.flags.interlaced();
    frame_->control = std::exchange(control_, std::nullopt);
    frame_->indexBits = decoder.header->indexBits;
    if (image.flags.hasColorTable()) {
      frame_->indexBits = image.flags.indexBits();
      frame_->localColors = allocate<RgbPalette>();
      if (!frame_->localColors) return ZOLERR_NO_MEMORY;
    }
    return then(&Parser::finishImage);
  }

  ZOLERROR finishImage(ZOLGIF_DECODER& decoder) {
    if (frame_->localColors) ZOL_TRY(readColors(decoder.stream, frame_->indexBits, *frame_->localColors));
    ZOL_TRY(qxstream_tell(decoder.stream, &frame_->dataPosition));
    fitToScreen(frame_->rect, decoder.header->screen);
    ZOL_TRY(decoder.frames.append(std::move(frame_)));
    qxstream_skip(decoder.stream, 1);  // The code size.
    return then(&Parser::skipSubBlock);
  }

  ZOLERROR skipSubBlock(ZOLGIF_DECODER& decoder) {
    uint8_t size;
    ZOL_TRY(readExactly(decoder.stream, bytesOf(size)));
    if (size == 0) return then(&Parser::readIntroducer);
    qxstream_skip(decoder.stream, size);
    return ZOLERR_OK;
  }

  Step step_ = &Parser::readSignature;
  bool inBlocks_ = false;  ///< From here on, a file that is cut short keeps the frames that it has.
  std::optional<GraphicControl> control_;
  Owned<ZOLGIF_IMAGE, zolgif_destroyImage> frame_;
};

}  // namespace

ZOLERROR zolgif_checkIfGif(QXSTREAM* stream, int* isGif) { return peekSignature(stream, {"GIF"}, isGif); }

ZOLERROR zolgif_createDecoder(ZOLCRT* crt, QXSTREAM* stream, ZOLGIF_DECODER** decoder) {
  return parseNewDecoder<Parser>(crt, stream, decoder);
}
