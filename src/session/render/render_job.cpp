#include "session/render/render_job.h"

#include "fotoquel/jpeg/decoding_index.h"
#include "foundation/iterator/drive.h"
#include "session/sources/source.h"

namespace fotoquel {
namespace {

// The first complaint of the source, the previewed effect or any other.
ZOLERROR _getSourceRenderResult(const ORBA_SESSION& session) {
  ZOL_TRY(mha_getSourceRenderResult(_getSessionSource(session)));
  if (session.previewFilter != nullptr) ZOL_TRY(mha_getSourceRenderResult(session.previewFilter));
  for (const MHA_FILTER* filter = session.firstBridge.get(); filter != nullptr; filter = mha_getNextFilter(filter)) {
    ZOL_TRY(mha_getSourceRenderResult(filter));
  }
  return ZOLERR_OK;
}

void _onSessionRender(ORBA_SESSION& session) {
  session.dirty = false;
  for (const AnalyzeRecord& record : session.analyses) record.filter->slots.OnAnalyze = nullptr;
  // A JPEG source has said its piece when its index was built, unless its filter built the index in the render, as it
  // does on the way through the picture or in a session that may use a thumbnail. Its index, once built, tells what
  // its data held, also when the render that built it was aborted.
  const ZOLERROR said = _getSourceRenderResult(session);
  const QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(session);
  if (jpeg == nullptr || said != ZOLERR_OK) {
    session.sourceRenderResult = said;
  } else if (qxsessionsourcevoskel_isPrepared(jpeg)) {
    session.sourceRenderResult = preparedOutcome(*jpeg);
  }
}

// The sequential decoder decodes a baseline picture, the only kind that takes the direct path, in one call.
constexpr uint32_t kDirectDecodeSteps = 1;

// Nothing to render still takes the step that says so.
constexpr uint32_t kFinishingSteps = 1;

RenderJob& jobIn(void* userData) { return *static_cast<RenderJob*>(userData); }

}  // namespace

template <class Begin>
ZOLERROR RenderJob::run(ORBA_SESSION& session, ZOLITERATOR** iterator, Begin begin) {
  const auto step = [](void* self, uint32_t*) { return jobIn(self).step(); };
  const auto estimate = [](void* self, uint32_t* count) -> ZOLERROR {
    *count = jobIn(self).estimatedSteps_;
    return ZOLERR_OK;
  };
  const auto abort = [](void* self) -> ZOLERROR {
    jobIn(self).abort();
    return ZOLERR_OK;
  };

  Owned<RenderJob> owned = allocate<RenderJob>();
  if (!owned) return ZOLERR_NO_MEMORY;
  OwnedIterator steps;
  ZOL_TRY(zoliterator_create(steps.receive(), step, estimate, nullptr, abort, destroyErased<RenderJob>, owned.get()));
  RenderJob& job = *owned.release();
  ZOL_TRY(begin(job));
  job.session_ = &session;
  session.render = &job;
  return handOutOrRun(std::move(steps), iterator);
}

ZOLERROR RenderJob::runGraph(ORBA_SESSION& session, ZOLITERATOR** iterator, EncodedOutput output) {
  return run(session, iterator, [&](RenderJob& job) -> ZOLERROR {
    ZOL_TRY(job.beginGraph(session));
    job.output_ = std::move(output);
    return ZOLERR_OK;
  });
}

ZOLERROR RenderJob::runDirect(ORBA_SESSION& session, ZOLITERATOR** iterator, DirectDecode decode) {
  return run(session, iterator, [&](RenderJob& job) -> ZOLERROR {
    job.phase_ = Phase::kDirect;
    job.direct_ = std::move(decode);
    job.estimatedSteps_ = kDirectDecodeSteps;
    session.sourceRenderResult = ZOLERR_OK;
    return ZOLERR_OK;
  });
}

ZOLERROR RenderJob::runNothing(ORBA_SESSION& session, ZOLITERATOR** iterator) {
  if (iterator == nullptr) return ZOLERR_OK;
  return run(session, iterator, [](RenderJob& job) -> ZOLERROR {
    job.estimatedSteps_ = kFinishingSteps;
    return ZOLERR_OK;
  });
}

ZOLERROR RenderJob::beginGraph(ORBA_SESSION& session) {
  if (session.sourceNeedsRenewal) ZOL_TRY(renewDecoderSource(session));
  MHA_STREAM* output = currentOutput(session);
  mha_setRenderOptions(output, session.blockShifts.x, session.blockShifts.y, session.renderOptions);
  ZOL_TRY(mha_getRenderBlockCount(output, &estimatedSteps_));

  phase_ = Phase::kBlocks;
  QXREGIONDEC* regions = nullptr;
  if (QXSESSIONSOURCEVOSKEL* jpeg = baseapi_getVoskelSource(session)) {
    ZOL_TRY(renewFailedDecoder(*jpeg));
    if (!session.thumbnailMode && !qxsessionsourcevoskel_isPrepared(jpeg)) {
      const uint32_t steps = voskel_getPrepareDecoderIterCount(baseapi_getVoskelDecoder(session));
      ZOL_TRY(qxsessionsourcevoskel_startPreparing(jpeg));
      // The decoding pass is saved by recording the index while the blocks decode, so it takes no steps; its end
      // is said after the render.
      if (indexesOnTheWay(*jpeg)) {
        session.sourceRenderResult = ZOLERR_OK;
      } else {
        estimatedSteps_ += steps;
        phase_ = Phase::kIndexing;
      }
    }
  } else if (!ZOL_FAILED(qxsessionsource_getRegionDec(session.input.source.get(), &regions))) {
    ZOL_TRY(qxregiondec_prepare(regions, preparation_.receive()));
    phase_ = Phase::kPreparingRegions;
    // Even a prepared decoder takes a step to say so.
    uint32_t preparing = 0;
    if (ZOL_FAILED(zoliterator_estimateCount(preparation_.get(), &preparing))) preparing = 0;
    estimatedSteps_ += std::max(preparing, 1u);
  }

  MHA_FILTER* source = _getSessionSource(session);
  if (mha_getFilterType(source) == IPLFILTER_SOURCE) setBackground(source, session.background);
  return mha_renderBegin(output);
}

ZOLERROR RenderJob::step() {
  if (session_ == nullptr) return outcome_;
  switch (phase_) {
    case Phase::kIndexing:
      return afterPreparationStep(qxsessionsourcevoskel_iteratePrepare(baseapi_getVoskelSource(*session_)));
    case Phase::kPreparingRegions: return afterPreparationStep(zoliterator_iterate(preparation_.get()));
    case Phase::kBlocks: return renderBlock();
    case Phase::kDirect: return decodeBand();
    default: return end(ZOLERR_FINISHED);
  }
}

// A caller who steps on after a failed preparation gets whatever the source can still deliver.
ZOLERROR RenderJob::afterPreparationStep(ZOLERROR result) {
  if (result == ZOLERR_OK) return result;
  if (phase_ == Phase::kPreparingRegions && result == ZOLERR_NO_MEMORY) session_->sourceNeedsRenewal = true;
  phase_ = Phase::kBlocks;
  session_->sourceRenderResult = result == ZOLERR_FINISHED ? ZOLERR_OK : result;
  return result == ZOLERR_ENDED_EARLY ? ZOLERR_OK : session_->sourceRenderResult;
}

ZOLERROR RenderJob::renderBlock() {
  const ZOLERROR result = mha_renderBlock(currentOutput(*session_));
  if (result == IPL_RENDER_MORE) return ZOLERR_OK;
  if (ZOL_FAILED(result)) return end(result);
  _onSessionRender(*session_);
  const ZOLERROR finished = end(ZOLERR_FINISHED);
  const ZOLERROR saved = output_.finish();
  return ZOL_FAILED(saved) ? outcome_ = saved : finished;
}

ZOLERROR RenderJob::decodeBand() {
  const ZOLERROR result = zoliterator_iterate(direct_.steps.get());
  if (result == ZOLERR_OK) return result;
  if (result != ZOLERR_ENDED_EARLY) return end(result);
  session_->sourceRenderResult = result;
  return end(ZOLERR_FINISHED);
}

// Lets go of the session, and of everything that refers to its source.
ZOLERROR RenderJob::end(ZOLERROR outcome) {
  mha_renderAbort(currentOutput(*session_));
  preparation_.reset();
  direct_.steps.reset();
  direct_.decoder.reset();
  std::exchange(session_, nullptr)->render = nullptr;
  return outcome_ = outcome;
}

void RenderJob::abort() {
  if (session_ != nullptr) end(ZOLERR_WRONG_STATE);
  if (UTIL_BUFFER* buffer = std::exchange(output_.buffer, nullptr)) qxstream_tell(output_.stream.get(), &buffer->size);
  output_.encoder.reset();
  output_.stream.reset();
  output_.file.discard();
}

IPLFADJUST_PARAMS placement(const ORBA_SESSION& session, ORBA_OUTPUTOPTION option) {
  const bool fit = option == ORBA_OUTPUT_FIT;
  return {.fit = fit, .center = fit, .sampling = session.sampling};
}

ZOLERROR setUpStandardOutput(ORBA_SESSION& session, const IPLFADJUST_PARAMS& adjust, MHA_FILTER* sink,
                             const void* sinkParams) {
  ZOL_TRY(switchOutputConfigStandard(session));
  MHA_STREAM* output = session.standardOutput.get();
  if (mha_getEndFilter(output) != sink) ZOL_TRY(mha_replaceEndFilter(output, sink));
  ZOL_TRY(mha_setParams(sink, sinkParams));
  return mha_setParams(session.adjust.get(), &adjust);
}

}  // namespace fotoquel

ZOLERROR orba_getSourceRenderResult(ORBA_SESSION* session) {
  ZOL_TRY(fotoquel::checkIdle(session));
  return session->sourceRenderResult;
}
