/*
 * Passes calls on a decoder object to the table of functions that its format supplied at creation.
 * The slots for destroying, parsing the header and getting the size are checked once in
 * qxdecoder_create and then called directly; the others may be null, so they go through callSlot
 * or a check of their own. A null decoder is turned away before a slot is reached. Functions that
 * hand out a region decoder, a sequential decoder or an interface clear the output first, so a
 * missing slot leaves null there.
 */
#include "fotoquel/codec/decoder.h"

#include "codec/framework/object.h"

using namespace fotoquel;

struct QXDECODER : CodecObject<QXDECODER_INTERFACE> {
  Owned<ZOLSCANPROC, zolscanproc_destroy> scanProc;  ///< The last one that qxdecoder_getSeqDec made.
};

const QXINTERFACEID QXDECODERSETTINGS_PREFETCH_IID = "QXDECODERSETTINGS_PREFETCH_IID";

ZOLERROR qxdecoder_create(const QXDECODER_INTERFACE* table, size_t privateSize, QXDECODER** decoder) {
  if (table == nullptr || decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  *decoder = nullptr;
  if (table->destroy == nullptr || table->parseHeader == nullptr || table->getImageSize == nullptr) {
    return ZOLERR_MISSING_SLOT;
  }
  return createObject(*table, privateSize, decoder);
}

// Ends what the decoder holds without freeing the object itself, which qxdecoder_destroy does
// afterwards. The slot runs last, while the object is still whole.
void qxdecoder_deinit(QXDECODER* decoder) {
  if (decoder == nullptr) return;
  decoder->scanProc.reset();
  decoder->slots.destroy(decoder);
}

void qxdecoder_destroy(QXDECODER* decoder) {
  qxdecoder_deinit(decoder);
  destroy(decoder);
}

size_t qxdecoder_sizeOf(const QXDECODER_INTERFACE*, size_t privateSize) { return privateSize; }

void* qxdecoder_context(const QXDECODER* decoder) { return contextOf(decoder); }

ZOLERROR qxdecoder_parseHeader(QXDECODER* decoder, ZOLITERATOR** iterator, void* argument) {
  if (decoder == nullptr) return ZOLERR_BAD_ARGUMENT;
  return startIteration(iterator,
                        [&](ZOLITERATOR** made) { return decoder->slots.parseHeader(decoder, made, argument); });
}

ZOLERROR qxdecoder_getImageSize(QXDECODER* decoder, UTIL_SIZE* size) {
  if (decoder == nullptr || size == nullptr) return ZOLERR_BAD_ARGUMENT;
  return decoder->slots.getImageSize(decoder, size);
}

ZOLERROR qxdecoder_getRegionDec(QXDECODER* decoder, QXREGIONDEC** regionDec) {
  if (decoder == nullptr || regionDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  *regionDec = nullptr;
  return callSlot(decoder->slots.getRegionDec, decoder, regionDec);
}

ZOLERROR qxdecoder_getSeqDecWithScanProc(QXDECODER* decoder, ZOLSCANPROC* scanProc, QXSEQDEC** seqDec) {
  if (decoder == nullptr || scanProc == nullptr || seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  *seqDec = nullptr;
  return callSlot(decoder->slots.getSeqDecWithScanProc, decoder, scanProc, seqDec);
}

// Wraps the target image in a scan proc, so a format needs to supply just the variant that takes
// one.
ZOLERROR qxdecoder_getSeqDec(QXDECODER* decoder, ZOLIMAGE* target, QXSEQDEC** seqDec) {
  if (decoder == nullptr || target == nullptr || seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  *seqDec = nullptr;
  // Checked by hand, before a scan proc is made for nothing.
  if (decoder->slots.getSeqDecWithScanProc == nullptr) return ZOLERR_NOT_SUPPORTED;
  decltype(decoder->scanProc) scanProc;
  ZOL_TRY(zolimagescanproc_create(target, scanProc.receive()));
  ZOL_TRY(decoder->slots.getSeqDecWithScanProc(decoder, scanProc.get(), seqDec));
  // The sequential decoder was given a bare pointer, so the scan proc must outlive this call. It
  // is stored once the slot has succeeded; on failure the local owner releases it and the one from
  // an earlier call stays. A later success replaces it, so a sequential decoder made earlier must
  // not be used after that.
  decoder->scanProc = std::move(scanProc);
  return ZOLERR_OK;
}

ZOLERROR qxdecoder_interfaceContext(QXDECODER* decoder, QXINTERFACEID id, void** answer) {
  if (decoder == nullptr || id == nullptr || answer == nullptr) return ZOLERR_BAD_ARGUMENT;
  *answer = nullptr;
  return callSlot(decoder->slots.interfaceContext, decoder, id, answer);
}

ZOLERROR qxdecodersettingsprefetch_enable(const QXDECODERSETTINGS_PREFETCH* settings, int flag) {
  if (settings == nullptr) return ZOLERR_BAD_ARGUMENT;
  return callSlot(settings->enable, settings->context, flag);
}

// Decodes nothing: whatever the format, the image is cleared and the format reported as
// unsupported.
ZOLERROR orba_extDecode(QXSTREAM*, ORBA_IMAGEFORMAT, ZOLIMAGE** image) {
  if (image != nullptr) *image = nullptr;
  return ZOLERR_UNSUPPORTED_FORMAT;
}
