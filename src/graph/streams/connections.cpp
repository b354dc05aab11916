// How streams feed one another.
#include "graph/streams/streams.h"

using namespace fotoquel;

// Takes a stream out of both structures that refer to it, the host's list of inputs and the feeder
// chain of its connection point. It records no edit, so it can also undo a half-finished
// connection.
void fotoquel::detachStream(MHA_STREAM& stream) {
  if (stream.host != nullptr) {
    // Joined pins are separated while the stream still knows its host.
    if (stream.pinsJoined) unlinkTree(stream);
    List<MHA_STREAM*>& siblings = std::exchange(stream.host, nullptr)->inputs;
    siblings.erase(indexIn(siblings, &stream));
  }
  mhaRemoveConnectionPoint(&stream);
}

ZOLERROR mha_connectStream(MHA_STREAM* host, MHA_FILTER* connectionPoint, MHA_STREAM* stream) {
  if (host == nullptr || connectionPoint == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(checkIdle(stream));
  if (stream->host != nullptr) return ZOLERR_WRONG_STATE;
  // Follows the hosts downstream from the new one. Meeting `stream` on the way, or at once when it
  // is its own host, would close a loop.
  for (const MHA_STREAM* below = host; below != nullptr; below = below->host) {
    if (below == stream) return ZOLERR_BAD_ARGUMENT;
  }
  unlinkTree(*host);
  unlinkTree(*stream);
  // This can fail, so it comes before the host and the connection point are set; a failure then
  // leaves the stream unconnected.
  ZOL_TRY(host->inputs.append(stream));
  stream->host = host;
  mhaSetConnectionPoint(stream, connectionPoint);
  const ZOLERROR recorded = recordEdit(*stream, MHAUR_STREAM_CONNECTED, connectionPoint);
  // A connection that could not be recorded is taken back, so that the graph and its history
  // agree.
  if (ZOL_FAILED(recorded)) detachStream(*stream);
  return recorded;
}

ZOLERROR mha_appendStream(MHA_STREAM* upstream, MHA_STREAM* downstream) {
  if (downstream == nullptr) return ZOLERR_BAD_ARGUMENT;
  return mha_connectStream(downstream, mha_getStartFilter(downstream), upstream);
}

ZOLERROR mha_disconnectStream(MHA_STREAM* stream) {
  ZOL_TRY(checkIdle(stream));
  // Read before detaching, which clears the field, because the recorded edit needs it.
  MHA_FILTER* point = stream->connectionPoint;
  if (point == nullptr && stream->host == nullptr) return ZOLERR_WRONG_STATE;
  unlinkTree(*stream);
  detachStream(*stream);
  return recordEdit(*stream, MHAUR_STREAM_DISCONNECTED, point);
}

int mha_streamIsConnected(const MHA_STREAM* stream) { return stream->connectionPoint != nullptr; }
MHA_STREAM* mha_getInputStream(const MHA_STREAM* stream, int32_t index) {
  return itemAt(stream->inputs, static_cast<size_t>(index));
}
int32_t mha_getStreamConnectionCount(const MHA_STREAM* stream) { return static_cast<int32_t>(stream->inputs.size()); }
MHA_FILTER* mhaGetConnectionPoint(const MHA_STREAM* stream) { return stream->connectionPoint; }

void mhaSetConnectionPoint(MHA_STREAM* stream, MHA_FILTER* handle) {
  // A stream has a single `nextFeeder` link and can be in only one chain, so it must leave the old
  // one before it becomes the head of the new one.
  mhaRemoveConnectionPoint(stream);
  stream->connectionPoint = handle;
  if (handle != nullptr) stream->nextFeeder = std::exchange(handle->firstFeeder, stream);
}

void mhaRemoveConnectionPoint(MHA_STREAM* stream) {
  if (stream->connectionPoint == nullptr) return;
  // Following the address of each link lets the head be removed like any other element. The loop
  // relies on the stream being in the chain.
  MHA_STREAM** link = &stream->connectionPoint->firstFeeder;
  while (*link != stream) link = &(*link)->nextFeeder;
  *link = std::exchange(stream->nextFeeder, nullptr);
  stream->connectionPoint = stream->relayedPoint = nullptr;
}

// Moves past disabled filters towards the end of the stream and stores the first enabled one, or
// null if there is none. The connection point itself stays unchanged.
void mhaRelayConnectionPoint(MHA_STREAM* stream) {
  MHA_FILTER* point = stream->connectionPoint;
  while (point != nullptr && !mha_isEnabled(point)) point = mha_getNextFilter(point);
  stream->relayedPoint = point;
}

MHA_FILTER* mhaGetValidConnectionPoint(const MHA_STREAM* stream) {
  // A relayed point takes precedence; without one, the connection point counts only while it is
  // enabled.
  if (stream->relayedPoint != nullptr) return stream->relayedPoint;
  MHA_FILTER* point = stream->connectionPoint;
  return point != nullptr && mha_isEnabled(point) ? point : nullptr;
}

MHA_FILTER* mhaGetInputFilter(const MHA_FILTER* handle, int32_t pin) {
  if (handle->host == nullptr) return nullptr;
  // Within a stream, pin 0 is fed by the previous filter. The start filter has none, so its input
  // must come from a connected stream, as for the other pins.
  if (pin == 0 && handle != mha_getStartFilter(handle->host)) return mha_getPreviousFilter(handle);
  for (const MHA_STREAM* input : handle->host->inputs) {
    if (input->connectionPoint == handle) return mha_getEndFilter(input);
  }
  return nullptr;
}
