// PNG, GIF, BMP, WBMP and TIFF behind the codec objects: one set of tables, made from each format's few facts.
#pragma once

#include "codec/framework/handles.h"
#include "codec/framework/object.h"
#include "codec/framework/raster.h"
#include "fotoquel/codec/formats.h"

namespace fotoquel {

/// The context of a decoder. A format derives from it and adds:
///
///     static ZOLERROR check(QXSTREAM*, int* isFormat);
///     ZOLERROR parse();                                   resumable
///     UTIL_SIZE size() const;
///     QXIMAGEPROPERTY_STANDARD properties() const;
///     void* find(QXINTERFACEID);                          NULL for an interface that it lacks
///     ZOLERROR decodeStep();                              a step of preparing; the last one calls markReady()
///     ZOLERROR copy(const UTIL_RECT&, uint8_t scale, const RegionTarget&);    of a rectangle inside the picture
///
/// and, where it has them, hasPalette() with getPalette(), and getAnimation().
struct StillAdapter {
  // The order counts: interfaceContext refuses everything below kParsed, which has to cover both
  // kFailed and kParsing. A decoder moves from kParsing through kParsed to kReady.
  enum class State { kFailed, kParsing, kParsed, kReady };

  // Nothing here releases the stream, so it has to live for as long as parsing and decoding go on.
  QXSTREAM* stream = nullptr;
  OwnedCrt crt;
  State state = State::kParsing;
  ZOLERROR decodeResult = ZOLERR_OK;
  QXIMAGEPROPERTY property{};

  // Only an animation has something to do at these moments.
  void onPrepare() {}
  // Not virtual: a format hides it with a function of the same name, which works because
  // StillTables calls it on the Format type. It runs after a region decoder is made and again when
  // one is destroyed.
  void onRegionDecoderChange() {}

  // Ready means that no step is left, not that all went well: a picture cut short can be ready
  // with ZOLERR_ENDED_EARLY, which getDecodeResult then reports.
  void markReady(ZOLERROR result) {
    decodeResult = result;
    state = State::kReady;
  }

  /// Passes an error on. Any but the call for more data is final.
  ZOLERROR fail(ZOLERROR error) {
    if (error != ZOLERR_NEED_MORE_DATA) state = State::kFailed;
    return error;
  }

  static bool isUsable(ZOLERROR result) { return result == ZOLERR_OK || result == ZOLERR_ENDED_EARLY; }

  // The size counts bytes and not entries, so a whole RgbPalette is 768. Without colours the
  // answer is ZOLERR_NOT_FOUND and no buffer is made.
  static ZOLERROR copyPalette(const uint8_t* colors, uint32_t size, UTIL_BUFFER** copy) {
    if (colors == nullptr) return ZOLERR_NOT_FOUND;
    ZOL_TRY(util_createBuffer(size, copy));
    std::copy_n(colors, size, (*copy)->data);
    return ZOLERR_OK;
  }
};

// Builds the factory, decoder, region decoder and property tables for one Format, whose functions
// find their Format through the context they are given. All region decoders of a decoder share its
// one Format, so preparing through one of them makes the picture ready for the others.
template <class Format>
class StillTables {
 public:
  static constexpr QXDECODERFACTORY_INTERFACE factory() {
    return {[](QXDECODERFACTORY*, QXSTREAM* stream, int* isFormat) { return Format::check(stream, isFormat); },
            createDecoder, nullptr};
  }

 private:
  using State = StillAdapter::State;

  static Format& from(void* context) { return *static_cast<Format*>(context); }
  static Format& of(QXDECODER* decoder) { return from(qxdecoder_context(decoder)); }
  // The private area of a region decoder holds a pointer to the Format, not the Format itself,
  // hence the second dereference.
  static Format& of(QXREGIONDEC* regionDec) { return **static_cast<Format**>(qxregiondec_context(regionDec)); }

  static ZOLERROR createDecoder(QXDECODERFACTORY*, QXSTREAM* stream, QXDECODER** out) {
    // Only the destructor is called, because the Format was placed in the decoder's private area
    // and has no allocation of its own to free.
    static constexpr QXDECODER_INTERFACE kTable{[](QXDECODER* decoder) { of(decoder).~Format(); },
                                                parseHeader,
                                                nullptr,
                                                getRegionDec,
                                                interfaceContext,
                                                getImageSize};
    OwnedDecoder decoder;
    ZOL_TRY(qxdecoder_create(&kTable, sizeof(Format), decoder.receive()));
    // The destroy slot ends a Format, so one must exist before anything can fail: if zolcrt_create
    // fails below, OwnedDecoder destroys the decoder together with this Format.
    Format& format = *new (qxdecoder_context(decoder.get())) Format{};
    format.stream = stream;
    format.property = {propertySlots(), &format};
    ZOL_TRY(zolcrt_create(format.crt.receive()));
    *out = decoder.release();
    return ZOLERR_OK;
  }

  static ZOLERROR parseHeader(QXDECODER* decoder, ZOLITERATOR** iterator, void*) {
    return iterate<parseStep>(of(decoder), iterator);
  }

  static ZOLERROR parseStep(Format& format) {
    // Once the header is parsed, another iterator finishes at its first step without reading
    // anything.
    if (format.state != State::kParsing) return ZOLERR_FINISHED;
    const ZOLERROR result = format.parse();
    // After ZOLERR_NEED_MORE_DATA the state is still kParsing, so the next step calls parse()
    // again, which goes on where it stopped.
    if (ZOL_FAILED(result)) return format.fail(result);
    format.state = State::kParsed;
    return ZOLERR_FINISHED;
  }

  static ZOLERROR getImageSize(QXDECODER* decoder, UTIL_SIZE* size) {
    const Format& format = of(decoder);
    if (format.state == State::kFailed) return ZOLERR_FAILED;
    if (format.state == State::kParsing) return ZOLERR_HEADER_NOT_PARSED;
    *size = format.size();
    return ZOLERR_OK;
  }

  static ZOLERROR interfaceContext(QXDECODER* decoder, QXINTERFACEID id, void** answer) {
    Format& format = of(decoder);
    if (format.state < State::kParsed) return ZOLERR_WRONG_STATE;
    *answer = qxinterfaceid_equals(id, QXIMAGEPROPERTY_IID) ? &format.property : format.find(id);
    return *answer != nullptr ? ZOLERR_OK : ZOLERR_BAD_ARGUMENT;
  }

  static ZOLERROR getRegionDec(QXDECODER* decoder, QXREGIONDEC** out) {
    static constexpr QXREGIONDEC_INTERFACE kTable{
        [](QXREGIONDEC* regionDec) { of(regionDec).onRegionDecoderChange(); }, prepare, decodeRegion, getDecodeResult,
        [](QXREGIONDEC*, UTIL_COLORMODE mode) -> int { return isWorkingFormat(mode); }};
    Format& format = of(decoder);
    if (format.state == State::kFailed) return ZOLERR_WRONG_STATE;
    if (format.state == State::kParsing) return ZOLERR_HEADER_NOT_PARSED;
    const UTIL_SIZE size = format.size();
    // The size is copied into the region decoder, which is why the header must be parsed first.
    // The Format is only pointed to, and the destroy slot still calls into it, so a region decoder
    // must be destroyed before its decoder.
    ZOL_TRY(qxregiondec_create(&kTable, size.width, size.height, sizeof(Format*), out));
    *static_cast<Format**>(qxregiondec_context(*out)) = &format;
    format.onRegionDecoderChange();
    return ZOLERR_OK;
  }

  static ZOLERROR prepare(QXREGIONDEC* regionDec, ZOLITERATOR** iterator, void*) {
    // Runs at every call, even for a picture that is ready or has failed, since the state is
    // looked at only afterwards.
    of(regionDec).onPrepare();
    return iterate<prepareStep>(of(regionDec), iterator);
  }

  // An error from decodeStep() is returned as it is. Unlike parseStep, this does not call fail(),
  // so the format itself decides whether the error is final.
  static ZOLERROR prepareStep(Format& format) {
    return format.state == State::kReady ? ZOLERR_FINISHED : format.decodeStep();
  }

  static ZOLERROR decodeRegion(QXREGIONDEC* regionDec, const UTIL_RECT* rect, uint32_t scale, QXBITMAP* target) {
    Format& format = of(regionDec);
    if (format.state != State::kReady) return ZOLERR_WRONG_STATE;
    // Relies on the scale having been checked by qxregiondec_decodeRegion and on
    // QXREGIONDEC_MAX_SCALE fitting into eight bits: 256 would turn into 0.
    const auto step = static_cast<uint8_t>(scale);
    const UTIL_RECT inside = clipToReduced(*rect, format.size(), step);
    // A rectangle wholly outside the picture is a success that writes nothing.
    if (isEmpty(inside)) return ZOLERR_OK;
    return format.copy(inside, step, {target->planes[0].data, target->planes[0].scanline, target->colorMode});
  }

  static ZOLERROR getDecodeResult(QXREGIONDEC* regionDec, ZOLERROR* result) {
    *result = of(regionDec).decodeResult;
    return ZOLERR_OK;
  }

  template <ZOLERROR (*Step)(Format&)>
  static ZOLERROR iterate(Format& format, ZOLITERATOR** iterator) {
    // The state is tested here and again by unlessFailed at each step, because another iterator of
    // the same decoder may fail in between. The iterator keeps only the address of the Format, so
    // the decoder must outlive it.
    if (format.state == State::kFailed) return ZOLERR_FAILED;
    return createStepIterator<unlessFailed<Step>>(format, iterator);
  }

  template <ZOLERROR (*Step)(Format&)>
  static ZOLERROR unlessFailed(Format& format) {
    return format.state == State::kFailed ? ZOLERR_FAILED : Step(format);
  }

  static constexpr QXIMAGEPROPERTY_INTERFACE propertySlots() {
    QXIMAGEPROPERTY_INTERFACE slots{};
    slots.getStandardProperties = [](void* self, QXIMAGEPROPERTY_STANDARD* standard) -> ZOLERROR {
      *standard = from(self).properties();
      return ZOLERR_OK;
    };
    // The slots are filled only if the Format declares getPalette(). Otherwise they stay null, and
    // the property functions answer 0 and ZOLERR_NOT_SUPPORTED.
    if constexpr (requires { &Format::getPalette; }) {
      slots.hasPalette = [](void* self) -> int { return from(self).hasPalette(); };
      slots.getPalette = [](void* self, UTIL_BUFFER** palette) { return from(self).getPalette(palette); };
    }
    // A filled slot is all that qximageproperty_isAnimated looks at, so a format with
    // getAnimation() counts as animated even for a picture with a single frame.
    if constexpr (requires { &Format::getAnimation; }) {
      slots.getAnimationProperties = [](void* self, uint32_t* totalDelay, uint32_t* frameCount) {
        return from(self).getAnimation(totalDelay, frameCount);
      };
    }
    return slots;
  }
};

}  // namespace fotoquel
