/*
 * Decodes a picture by giving the table's decode slot a scan procedure that is fixed at creation.
 * The iterator that the slot makes goes to the caller, or is run before the call returns when the
 * caller wants none.
 */
#include "fotoquel/codec/sequential_decoder.h"

#include "codec/framework/object.h"

using namespace fotoquel;

struct QXSEQDEC : CodecObject<QXSEQDEC_INTERFACE> {
  ZOLSCANPROC* scanProc;
};

ZOLERROR qxseqdec_create(const QXSEQDEC_INTERFACE* table, size_t privateSize, ZOLSCANPROC* scanProc,
                         QXSEQDEC** seqDec) {
  if (table == nullptr || scanProc == nullptr || seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  // The decode slot is later called without a null test, so it is required here.
  if (table->destroy == nullptr || table->decode == nullptr) return ZOLERR_BAD_ARGUMENT;
  ZOL_TRY(createObject(*table, privateSize, seqDec));
  (*seqDec)->scanProc = scanProc;
  return ZOLERR_OK;
}

void qxseqdec_destroy(QXSEQDEC* seqDec) { destroyObject(seqDec); }

void* qxseqdec_context(const QXSEQDEC* seqDec) { return contextOf(seqDec); }

ZOLERROR qxseqdec_prepare(QXSEQDEC* seqDec) {
  if (seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  // A success code other than ZOLERR_OK, such as ZOLERR_FINISHED, passes ZOL_TRY and comes out as
  // ZOLERR_OK.
  ZOL_TRY(callSlot(seqDec->slots.prepare, seqDec));
  return ZOLERR_OK;
}

ZOLERROR qxseqdec_decode(QXSEQDEC* seqDec, ZOLITERATOR** iterator) {
  if (seqDec == nullptr) return ZOLERR_BAD_ARGUMENT;
  return startIteration(iterator,
                        [&](ZOLITERATOR** made) { return seqDec->slots.decode(seqDec, seqDec->scanProc, made); });
}
