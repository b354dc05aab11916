// GIF behind the codec objects: preparing plays the animation up to the chosen frame.
#include "codec/framework/reading.h"
#include "codec/framework/still_adapter.h"
#include "codec/gif/canvas.h"

using namespace fotoquel;

// Plays the animation one frame after another, because a frame is drawn over what the earlier ones
// left on the canvas. `wanted` is the frame asked for and `shown_` the one the canvas holds;
// beginFrame, seek and decode take turns, one for each decodeStep, until the two are equal.
struct QXGIF : StillAdapter {
  Owned<ZOLGIF_DECODER, zolgif_destroyDecoder> gif;
  uint32_t wanted = 0;

  static constexpr auto check = zolgif_checkIfGif;
  UTIL_SIZE size() const { return gif->header->screen; }

  // The canvas keeps a pointer to the decoder and takes its size and pixel width from it, so it is
  // created only after parsing has succeeded.
  ZOLERROR parse() {
    ZOL_TRY(zolgif_createDecoder(crt.get(), stream, gif.receive()));
    return canvas_.create(*gif);
  }

  void* find(QXINTERFACEID id) {
    if (qxinterfaceid_equals(id, GIF_DECODER_IID)) return this;
    return qxinterfaceid_equals(id, GIF_ZOLDECODER_IID) ? gif.get() : nullptr;
  }

  // Describes the wanted frame from the parsed file alone, so it does not depend on which frame is
  // on the canvas.
  QXIMAGEPROPERTY_STANDARD properties() const {
    return {ORBA_IMAGEFORMAT_GIF, zolgif_getColorMode(gif.get(), wanted), zolgif_getDecoderBpp(gif.get()),
            zolgif_getTransparencyIndex(gif.get(), wanted) != ZOLGIF_NO_TRANSPARENCY,
            zolgif_getImageType(gif.get(), wanted) != 0};
  }

  bool hasPalette() const { return true; }
  ZOLERROR getPalette(UTIL_BUFFER** palette) const {
    return copyPalette(zolgif_getColorMap(gif.get(), wanted), ZOLGIF_COLOR_MAP_BYTES, palette);
  }

  ZOLERROR getAnimation(uint32_t* totalDelay, uint32_t* frameCount) const {
    *frameCount = zolgif_getNumberOfFrames(gif.get());
    return zolgif_getTotalDelayTime(gif.get(), totalDelay);
  }

  // A ready picture of another frame falls back to the parsed state, so that decoding runs again.
  // shown_ is kept, which lets beginFrame go on from that frame.
  void onPrepare() {
    if (state == State::kReady && shown_ != wanted) state = State::kParsed;
  }

  void onRegionDecoderChange() {
    rewind();
    decodeResult = ZOLERR_OK;
  }

  /// A frame that cannot be decoded spoils only the attempt: other frames may still be chosen.
  ZOLERROR decodeStep() {
    const ZOLERROR result = stage_ == Stage::kBetweenFrames ? beginFrame()
                            : stage_ == Stage::kSeeking     ? seek()
                                                            : decode();
    // Waiting for data keeps the stage, and the next call repeats it. Other failures may leave the
    // canvas half changed, so playing starts over from frame 0.
    if (ZOL_FAILED(result) && result != ZOLERR_NEED_MORE_DATA) rewind();
    return result;
  }

  // Needs a complete frame: shown_ is read without a check.
  ZOLERROR copy(const UTIL_RECT& rect, uint8_t scale, const RegionTarget& target) const {
    copyRegion(canvas_.raster(*shown_), rect, scale, target);
    return ZOLERR_OK;
  }

 private:
  enum class Stage { kBetweenFrames, kSeeking, kDecoding };

  /// Forgets all frames, so that the next step starts from the first.
  void rewind() {
    if (stage_ != Stage::kBetweenFrames) qxstream_abort(stream);
    abandonFrames(*crt, 0);
    canvas_.dropBuffers();
    shown_.reset();
    stage_ = Stage::kBetweenFrames;
    state = State::kParsed;
  }

  ZOLERROR beginFrame() {
    if (shown_ == wanted) {
      state = State::kReady;
      return ZOLERR_FINISHED;
    }
    // With frame 3 shown, wanting 5 gives 4 as the next frame, whereas wanting 2 gives 0, as the
    // canvas cannot step backwards.
    current_ = shown_ && *shown_ < wanted ? *shown_ + 1 : 0;
    ZOL_TRY(canvas_.beginFrame(current_));
    const UTIL_RECT& rect = gif->frames[current_]->rect;
    pixelsLeft_ = static_cast<uint32_t>(rect.width * rect.height);
    stage_ = Stage::kSeeking;
    return ZOLERR_OK;
  }

  ZOLERROR seek() {
    const ZOLERROR result = endMeansCut(zolgif_startLzwDecoding(crt.get(), gif.get(), current_));
    // A frame whose data cannot even be started counts as shown, with nothing drawn, so that later
    // frames can still be reached.
    if (isDamage(result)) return endFrame(result);
    ZOL_TRY(result);
    stage_ = Stage::kDecoding;
    return ZOLERR_OK;
  }

  ZOLERROR decode() {
    const ZOLERROR result = endMeansCut(zolgif_lzwDecode(crt.get(), gif.get(), canvas_.frameBuffer(), &pixelsLeft_));
    // Damage falls through, so that the pixels decoded before it are drawn. Other failures, and
    // the wait for more data, leave here with the stage unchanged.
    if (!isDamage(result)) ZOL_TRY(result);
    canvas_.drawFrame(current_);
    // Data that end, at their end code too, before the frame is full leave a hole in it, as a cut file does.
    if (pixelsLeft_ == 0) return endFrame(ZOLERR_OK);
    return endFrame(result == ZOLERR_OK ? ZOLERR_ENDED_EARLY : result);
  }

  /// The damage of a frame stays in sight, and in the result, until a frame hides all that came before it.
  ZOLERROR endFrame(ZOLERROR result) {
    const UTIL_RECT& rect = gif->frames[current_]->rect;
    const bool hidesAll = rect == UTIL_RECT{0, 0, size().width, size().height} &&
                          zolgif_getTransparencyIndex(gif.get(), current_) == ZOLGIF_NO_TRANSPARENCY;
    // If frame 1 ends early and frame 2 is sound but covers only a corner, the result stays
    // ZOLERR_ENDED_EARLY. A sound frame 3 that is opaque and fills the screen sets it back to
    // ZOLERR_OK.
    if (current_ == 0 || hidesAll || decodeResult == ZOLERR_OK) decodeResult = result;
    shown_ = current_;
    stage_ = Stage::kBetweenFrames;
    return ZOLERR_OK;
  }

  static bool isDamage(ZOLERROR result) {
    return result == ZOLERR_ENDED_EARLY || result == ZOLERR_DOES_NOT_FIT || result == ZOLERR_CORRUPT_DATA;
  }

  gif::Canvas canvas_;
  std::optional<uint32_t> shown_;  ///< The last frame that is complete on the canvas.
  uint32_t current_ = 0;
  Stage stage_ = Stage::kBetweenFrames;
  // Set to width times height by beginFrame and lowered by zolgif_lzwDecode; what is left at the
  // end tells a full frame from a cut one.
  uint32_t pixelsLeft_ = 0;
};

const QXINTERFACEID GIF_DECODER_IID = "GIF_DECODER_IID";
const QXINTERFACEID GIF_ZOLDECODER_IID = "GIF_ZOLDECODER_IID";
const QXDECODERFACTORY_INTERFACE gifFactoryInterface = StillTables<QXGIF>::factory();

ZOLERROR qxgif_createDecoderFactory(QXDECODERFACTORY** factory) {
  return qxdecoderfactory_create(&gifFactoryInterface, 0, factory);
}

ZOLERROR qxgif_setFrame(QXGIF* animation, uint32_t index, uint32_t* delay) {
  if (animation == nullptr) return ZOLERR_BAD_ARGUMENT;
  uint32_t unwanted = 0;
  // This also checks the index: one past the last frame returns here, before `wanted` changes.
  // Nothing is decoded until the next preparation.
  ZOL_TRY(zolgif_getImageDelayTime(animation->gif.get(), index, delay != nullptr ? delay : &unwanted));
  animation->wanted = index;
  return ZOLERR_OK;
}

// The colour is accepted but has no effect, since the canvas takes its background from the file.
ZOLERROR qxgif_setBgColor(QXGIF* animation, uint8_t, uint8_t, uint8_t) {
  return animation != nullptr ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
}
