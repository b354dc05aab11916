// The sequential JPEG decoders as a QXSEQDEC.
#include "codec/framework/handles.h"
#include "codec/framework/object.h"
#include "fotoquel/codec/jpeg_adapters.h"
#include "fotoquel/jpeg/sequential.h"

using namespace fotoquel;

namespace {

enum class State { kFailed, kCreated, kPrepared, kDecoding, kFinished };

constexpr uint32_t kBandsPerStep = 1;

// Just one of `baseline` and `progressive` is filled. `decoder` is created over a bare pointer to
// it and, being declared after both, is destroyed before them.
struct SequentialAdapter {
  State state = State::kCreated;
  Owned<SEQDEC_JPEG_BASELINE, seqdec_jpeg_baseline_destroy> baseline;
  Owned<SEQDEC_JPEG_PROGRESSIVE, seqdec_jpeg_progressive_destroy> progressive;
  Owned<ZOLSEQDEC, zolseqdec_destroy> decoder;  ///< Over whichever of the two exists.
  QXVOSKELSEQDEC_RELEASE release = nullptr;
  void* releaseArgument = nullptr;
};

SequentialAdapter& of(QXSEQDEC* seqDec) { return *static_cast<SequentialAdapter*>(qxseqdec_context(seqDec)); }

void destroyAdapter(QXSEQDEC* seqDec) {
  SequentialAdapter& adapter = of(seqDec);
  // The owner takes its stream back in `release`, so the decoders must have let go of it.
  const QXVOSKELSEQDEC_RELEASE release = adapter.release;
  void* const argument = adapter.releaseArgument;
  // Ends the lifetime of the members, which is why `release` and its argument were copied out
  // first.
  adapter.~SequentialAdapter();
  if (release != nullptr) release(argument);
}

// Only the progressive decoder has work to do here. If that fails, the state is still kCreated, so
// the call may be repeated.
ZOLERROR prepare(QXSEQDEC* seqDec) {
  SequentialAdapter& adapter = of(seqDec);
  if (adapter.state != State::kCreated) return ZOLERR_WRONG_STATE;
  if (adapter.progressive) ZOL_TRY(seqdec_jpeg_progressive_prepare(adapter.progressive.get(), nullptr));
  adapter.state = State::kPrepared;
  return ZOLERR_OK;
}

ZOLERROR decodeStep(SequentialAdapter& adapter) {
  if (adapter.state != State::kDecoding)
    return adapter.state == State::kFinished ? ZOLERR_FINISHED : ZOLERR_WRONG_STATE;
  // The starting value is the pessimistic one: a decoder that returns without setting a status
  // counts as stopped, and the state becomes kFailed.
  ZOLSEQDEC_STATUS status = ZOLSEQDEC_STOPPED;
  const ZOLERROR result = adapter.decoder->decode(adapter.decoder.get(), &status);
  if (status == ZOLSEQDEC_COMPLETE && !ZOL_FAILED(result)) {
    adapter.state = State::kFinished;
    return ZOLERR_FINISHED;
  }
  // Only a stop is final. Otherwise the state stays kDecoding, and the next step calls the decoder
  // again.
  if (status == ZOLSEQDEC_STOPPED) adapter.state = State::kFailed;
  return result;
}

ZOLERROR decode(QXSEQDEC* seqDec, ZOLSCANPROC*, ZOLITERATOR** iterator) {
  SequentialAdapter& adapter = of(seqDec);
  if (adapter.state != State::kPrepared) return ZOLERR_WRONG_STATE;
  ZOL_TRY(createStepIterator<decodeStep>(adapter, iterator));
  // Changed only when the iterator exists, so a failed creation can be tried again. After that a
  // second `decode` is refused, and the picture is decoded once.
  adapter.state = State::kDecoding;
  return ZOLERR_OK;
}

}  // namespace

const QXSEQDEC_INTERFACE sequentialDecoderInterface = {destroyAdapter, decode, prepare};

ZOLERROR qxvoskelseqdec_create(QXSEQDEC** seqDec, ZOLSCANPROC* scanProc, QXSTREAM* stream, ZOLJPEG_HEADER* header,
                               QXVOSKELSEQDEC_RELEASE release, void* argument) {
  if (seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  *seqDec = nullptr;
  if (scanProc == nullptr || stream == nullptr || header == nullptr) return ZOLERR_BAD_ARGUMENT;
  OwnedSequentialDecoder made;
  ZOL_TRY(qxseqdec_create(&sequentialDecoderInterface, sizeof(SequentialAdapter), scanProc, made.receive()));
  SequentialAdapter& adapter = *new (qxseqdec_context(made.get())) SequentialAdapter{};

  void* context = nullptr;
  if (zoljpeg_isProgressive(header)) {
    ZOL_TRY(seqdec_jpeg_progressive_create(stream, header, adapter.progressive.receive()));
    context = adapter.progressive.get();
  } else {
    ZOL_TRY(seqdec_jpeg_baseline_create(stream, header, adapter.baseline.receive()));
    context = adapter.baseline.get();
  }
  ZOL_TRY(zolseqdec_jpegCreate(scanProc, context, header, kBandsPerStep, 0, adapter.decoder.receive()));
  // Set after the last step that can fail. If creation fails, destroyAdapter finds no `release` to
  // call, and the stream remains the caller's concern; on success `release` runs once, when the
  // decoder is destroyed.
  adapter.release = release;
  adapter.releaseArgument = argument;
  *seqDec = made.release();
  return ZOLERR_OK;
}
