// The session record.
//
// Its graph is three streams: the source's filters, the effects between two bridges, and an output. The output is the
// standard one, [Adjust, sink], or that of a screen.
#pragma once

#include "codec/framework/handles.h"
#include "fotoquel/graph/geometry_filters.h"
#include "fotoquel/pixel/color_spacing.h"
#include "fotoquel/session/effect_module.h"
#include "foundation/cpp_helpers/bytes.h"
#include "foundation/cpp_helpers/list.h"
#include "foundation/cpp_helpers/rect.h"
#include "foundation/files/file_identity.h"
#include "graph/handles.h"
#include "session/handles.h"
#include "session/screen/preview_events.h"

namespace fotoquel {

class RenderJob;

/// A session source with whatever the session made for it to read. Each member outlives those below it.
struct SourceBundle {
  OwnedStream stream;
  OwnedDecoder decoder;
  OwnedImage image;
  OwnedSessionSource source;

  // What the source reads, and a render must not overwrite: a file, or the caller's memory.
  FileIdentity file;
  const UTIL_BUFFER* buffer = nullptr;
  std::array<std::span<const uint8_t>, UTIL_MAX_PLANES> memory{};

  // How a decoder of the codec framework came to be, so that another can take its place: a decoder that failed to
  // prepare its picture stays failed.
  QXSTREAM* decoded = nullptr;
  uint32_t decodedFrom = 0;
  ORBA_IMAGEFORMAT format = 0;
  bool prefetch = false;
};

/// The streams around a source's own filters: one for the trunk of their tree and one for each branch.
class SourceStreams {
 public:
  SourceStreams() = default;
  SourceStreams(SourceStreams&&) = default;
  SourceStreams& operator=(SourceStreams&&) = default;
  ~SourceStreams();

  ZOLERROR build(MHA_CONTEXT* context, QXSESSIONSOURCE* source);
  MHA_STREAM* trunk() const { return streams_[0].get(); }

 private:
  ZOLERROR addBranch(MHA_CONTEXT* context, IPLFilter* end);

  List<OwnedFilterStream> streams_;
};

/// An effect analyses once: after a render its slot is emptied, and this is what puts it back.
struct AnalyzeRecord {
  IPLFilter* filter = nullptr;
  IPL_ONINPUT* onAnalyze = nullptr;

  void restore() const { filter->slots.OnAnalyze = onAnalyze; }
};

struct JpegSettings {
  uint32_t quality = 90;
  ORBA_COLORSPACING spacing = ORBA_COLORSPACING_YUV420;
  OwnedBuffer exif;
  OwnedBuffer xmp;
  OwnedBuffer extraSegments;
};

/// Something of an effect module's that ends with the session.
struct OwnedData {
  void* object = nullptr;
  void (*destroy)(void*) = nullptr;
};

}  // namespace fotoquel

/// Members end from the bottom up: streams before their filters, and the undo records, which own the effects' filters,
/// after both.
struct ORBA_SESSION {
  ~ORBA_SESSION();

  fotoquel::SourceBundle input;
  ZOLERROR sourceRenderResult = ZOLERR_OK;
  bool sourceNeedsRenewal = false;  ///< Its decoder ran out of memory while it prepared the picture.

  XMIF_EFFECT effect{};
  fotoquel::List<fotoquel::AnalyzeRecord> analyses;  ///< One for each effect, oldest first.
  fotoquel::OwnedGraphContext context;
  fotoquel::OwnedFilterHandle firstBridge;
  fotoquel::OwnedFilterHandle lastBridge;
  fotoquel::OwnedFilterHandle outputRotate;  ///< Disabled but while the preview's canvas renders.
  fotoquel::OwnedFilterHandle adjust;
  fotoquel::OwnedFilterHandle encoderSink;
  fotoquel::OwnedFilterHandle bitmapSink;
  fotoquel::OwnedFilterStream standardOutput;
  fotoquel::OwnedFilterStream userStream;
  fotoquel::SourceStreams sourceStreams;

  fotoquel::RenderJob* render = nullptr;  ///< The one that has steps left.
  UTIL_POINT blockShifts = {MHA_DEFAULT_BLOCK_SHIFT_X, MHA_DEFAULT_BLOCK_SHIFT_Y};
  int32_t renderOptions = IPL_RENDER_BEST;
  int32_t sampling = IPLFADJUST_SAMPLE_BILINEAR;
  ORBA_COLOR background = 0;
  bool blendsBackground = true;
  bool thumbnailMode = false;
  fotoquel::JpegSettings jpeg;

  bool undoBlocked = false;
  bool zoomBlocked = false;
  bool panBlocked = false;
  fotoquel::List<fotoquel::OwnedData> ownedData;

  fotoquel::List<ORBA_SCREEN*> screens;
  ORBA_SCREEN* screen = nullptr;  ///< The one that the effects feed, in place of the standard output.
  bool dirty = true;              ///< That screen does not show the picture as it is now.

  MHA_FILTER* previewFilter = nullptr;
  MHA_FILTER* parkedPreviewFilter = nullptr;  ///< Waits out a zoom or a pan.
  bool previewDisabled = false;
  fotoquel::List<fotoquel::ORBA_EVENTSUBSCRIPTION> subscriptions;
};

namespace fotoquel {

/// The first check of every call that changes or measures a session.
inline ZOLERROR checkIdle(const ORBA_SESSION* session) {
  if (session == nullptr) return ZOLERR_BAD_ARGUMENT;
  return session->render == nullptr ? ZOLERR_OK : ZOLERR_WRONG_STATE;
}

/// False for NaN too.
constexpr bool isWithin(float value, float low, float high) { return value >= low && value <= high; }

/// Towards zero, and within what a sum of two can hold.
constexpr int32_t truncated(float value) {
  constexpr float kLimit = 1 << 29;
  return static_cast<int32_t>(std::clamp(value, -kLimit, kLimit));
}

bool isValidInputColorMode(UTIL_COLORMODE mode);
bool isValidOutputColorMode(UTIL_COLORMODE mode);

/// Whether a code can name a format at all, be it one that the library knows or one for orba_extDecode.
bool isFormatCode(ORBA_IMAGEFORMAT format);

/// On success both exchange `input` for what the session had before.
ZOLERROR _createSessionWithSource(SourceBundle& input, ORBA_SESSION** session);
ZOLERROR _replaceSessionSource(ORBA_SESSION& session, SourceBundle& input);

/// Puts a new decoder of the same picture in the place of one that failed to prepare it.
ZOLERROR renewDecoderSource(ORBA_SESSION& session);

/// Makes the next render of the connected screen draw all of it.
void _onSessionChanged(ORBA_SESSION& session);

/// The same, when what the effect preview has cached is stale too.
ZOLERROR onPixelsChanged(ORBA_SESSION& session);

/// The same, and the effects analyse again.
ZOLERROR onSourceChanged(ORBA_SESSION& session);

/// Makes the newest effect analyse again, if its filter asks for that with this flag.
void reanalyzeNewestEffect(ORBA_SESSION& session, uint32_t flag);

ZOLERROR _createFilter(ORBA_SESSION& session, IPL_CONSTRUCT* construct, OwnedFilterHandle& filter);

/// A stream of the given filters, from the source's side on.
ZOLERROR _createStream(ORBA_SESSION& session, std::initializer_list<MHA_FILTER*> filters, OwnedFilterStream& stream);

/// Connects the effects to the standard output or to a screen, unless they feed it already.
ZOLERROR switchOutputConfigStandard(ORBA_SESSION& session);
ZOLERROR _switchOutputConfigScreen(ORBA_SESSION& session, ORBA_SCREEN& screen);

/// Disconnects `from`, if it is connected, and lets `to` feed `downstream`.
ZOLERROR reroute(MHA_STREAM* from, MHA_STREAM* to, MHA_STREAM* downstream);

MHA_STREAM* currentOutput(const ORBA_SESSION& session);

/// The bytes of each plane of a bitmap.
std::array<std::span<const uint8_t>, UTIL_MAX_PLANES> planeBytes(const QXBITMAP& bitmap);

/// Whether writing into `bytes` would change what the session's source reads as it renders.
bool overwritesSource(const ORBA_SESSION& session, std::span<const uint8_t> bytes);
bool overwritesSource(const ORBA_SESSION& session, const QXBITMAP& bitmap);
MHA_FILTER* _getSessionSource(const ORBA_SESSION& session);
bool baseapi_userStreamIsUnmodified(const ORBA_SESSION& session);

/// The object that the session's source offers under `id`, or NULL.
template <class T>
T* sourceInterface(const ORBA_SESSION& session, QXINTERFACEID id) {
  void* answer = nullptr;
  const ZOLERROR result = qxsessionsource_interfaceContext(session.input.source.get(), id, &answer);
  return ZOL_FAILED(result) ? nullptr : static_cast<T*>(answer);
}

inline QXSESSIONSOURCEVOSKEL* baseapi_getVoskelSource(const ORBA_SESSION& session) {
  return sourceInterface<QXSESSIONSOURCEVOSKEL>(session, QXSESSIONSOURCEVOSKEL_IID);
}

inline VOSKEL_DECODER* baseapi_getVoskelDecoder(const ORBA_SESSION& session) {
  VOSKEL_DECODER* decoder = nullptr;
  qxsessionsourcevoskel_getMainDecoder(baseapi_getVoskelSource(session), &decoder);
  return decoder;
}

inline void setBackground(MHA_FILTER* source, ORBA_COLOR color) {
  uint8_t argb[sizeof color];
  storeLittle(argb, color);
  mha_setBackgroundColor(source, argb);
}

}  // namespace fotoquel
