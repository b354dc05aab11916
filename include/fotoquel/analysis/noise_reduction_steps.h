/** @file
 *  The steps of noise reduction, one by one. They allocate nothing and trust their planes.
 *
 *  Their names are ones that a host may well use too, so fotoquel.h leaves this header out. */
#pragma once

#include "fotoquel/analysis/noise_reduction.h"

FOTOQUEL_BEGIN_DECLS

enum {
  QXNOISEREDUCTION_FINE_RADIUS = 2,
  QXNOISEREDUCTION_COARSE_RADIUS = 8,
  QXNOISEREDUCTION_WORK_BYTES = 3 * 128 * 128,
  /** By how much a spike stands out from all of its neighbours: more than noise of a sigma of 8 ever does. */
  QXNOISEREDUCTION_SPIKE_MARGIN = 32
};

/** Smooths without blurring edges: the mean of an opening and a closing over a square window of the fine or the coarse
 *  radius. The planes are distinct and of one size; `work` holds QXNOISEREDUCTION_WORK_BYTES. */
FOTOQUEL_API ZOLERROR filter(const QXNOISEREDUCTION_PLANE* source, const QXNOISEREDUCTION_PLANE* dest, uint8_t* work,
                             uint32_t radius);

/** Removes spikes, in place: a sample that stands out from all eight of its neighbours by more than
 *  QXNOISEREDUCTION_SPIKE_MARGIN takes the value of the nearest of them, as judged on the plane as it was, so that a
 *  lone spike on flat ground becomes the ground while lines, edges and texture stay. The outermost rows and columns are
 *  left as they are. */
FOTOQUEL_API ZOLERROR preprocess(const QXNOISEREDUCTION_PLANE* plane);

/** Adds half of a - b to `detail`, which has tight rows and saturates. Differences up to `low` are dropped, those
 *  above `high` kept, and those between shrunk; low < high <= 255. */
FOTOQUEL_API ZOLERROR addDetailDelta(const QXNOISEREDUCTION_PLANE* a, const QXNOISEREDUCTION_PLANE* b, int8_t* detail,
                                     uint32_t low, uint32_t high);

/** Adds twice the `detail` to the plane, saturating. */
FOTOQUEL_API ZOLERROR appendDetailDelta(const QXNOISEREDUCTION_PLANE* plane, const int8_t* detail);

FOTOQUEL_API ZOLERROR splitInterleavedVUChroma(const uint8_t* pairs, uint8_t* u, uint8_t* v, uint32_t count);
FOTOQUEL_API ZOLERROR mergeInterleavedVUChroma(const uint8_t* u, const uint8_t* v, uint8_t* pairs, uint32_t count);

FOTOQUEL_END_DECLS
