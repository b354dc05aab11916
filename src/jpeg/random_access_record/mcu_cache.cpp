/*
 * Keeps decoded MCUs in a fixed set of sample buffers, found by MCU number and scale. A hash picks
 * a bucket, and the entries of a bucket are chained by their indices, not by pointers. Buffers are
 * given out in a ring, so the oldest claim makes way whether or not it was used lately. A claimed
 * entry can be found at once, so its caller must fill the buffer or take the claim back.
 */
#include "jpeg/random_access_record/mcu_cache.h"

#include <bit>

using namespace fotoquel;

ZOLERROR VOSKEL_CACHE::init(uint16_t entryCount, uint16_t bucketCount, uint16_t mcuBytes, uint8_t scale) {
  ZOL_TRY(heads_.allocate(bucketCount));
  ZOL_TRY(entries_.allocate(entryCount));
  ZOL_TRY(samples_.allocate(sizeProduct(entryCount, mcuBytes)));
  mcuBytes_ = mcuBytes;
  scale_ = scale;
  clear();
  return ZOLERR_OK;
}

void VOSKEL_CACHE::clear() {
  std::ranges::fill(heads_, kNone);
  std::ranges::fill(entries_, Entry{});
  victim_ = 0;
}

uint16_t& VOSKEL_CACHE::headOf(uint32_t mcu) const {
  constexpr uint32_t kGoldenRatio = 0x9e3779b9;
  // The product wraps at 32 bits, and scaling it by the bucket count keeps its top bits. With 16
  // buckets, MCU 1 falls in bucket 9 and MCU 2 in bucket 3, so neighbours spread out.
  const uint32_t hash = mcu * kGoldenRatio;
  return heads_[static_cast<size_t>(uint64_t{hash} * heads_.size() >> 32)];
}

uint8_t* VOSKEL_CACHE::find(uint32_t mcu, uint32_t scale) const {
  for (uint16_t i = headOf(mcu); i != kNone; i = entries_[i].next) {
    if (entries_[i].mcu == mcu && entries_[i].scale == scale) return samplesOf(i);
  }
  return nullptr;
}

void VOSKEL_CACHE::evict(uint16_t entry) {
  // An unused entry is in no chain, and the walk below would not meet it.
  if (!entries_[entry].used) return;
  uint16_t* link = &headOf(entries_[entry].mcu);
  while (*link != entry) link = &entries_[*link].next;
  *link = entries_[entry].next;
  entries_[entry].used = false;
}

uint8_t* VOSKEL_CACHE::claim(uint32_t mcu, uint32_t scale) {
  const uint16_t entry = victim_;
  victim_ = entry + 1 == size() ? 0 : entry + 1;
  // The entry must leave its old chain while it still holds the old MCU number, which leads to
  // that chain.
  evict(entry);
  entries_[entry] = {mcu, scale, std::exchange(headOf(mcu), entry), true};
  return samplesOf(entry);
}

void VOSKEL_CACHE::dropLastClaim() {
  // Stepping the ring back lets the next claim reuse this buffer. With 8 entries and the victim at
  // 0, the last claim was entry 7. The block that the claim pushed out stays lost.
  victim_ = (victim_ == 0 ? size() : victim_) - 1;
  evict(victim_);
}

ZOLERROR voskel_createCache(uint32_t entryCount, uint16_t bucketCount, uint16_t mcuBytes, uint8_t scale,
                            VOSKEL_CACHE** out) {
  if (out == nullptr) return ZOLERR_BAD_ARGUMENT;
  *out = nullptr;
  const auto entries = static_cast<uint16_t>(entryCount);
  if (entries == 0 || mcuBytes == 0 || !std::has_single_bit(bucketCount)) return ZOLERR_BAD_ARGUMENT;
  Owned<VOSKEL_CACHE> cache = allocate<VOSKEL_CACHE>();
  if (!cache) return ZOLERR_NO_MEMORY;
  ZOL_TRY(cache->init(entries, bucketCount, mcuBytes, scale));
  *out = cache.release();
  return ZOLERR_OK;
}

void voskel_destroyCache(VOSKEL_CACHE* cache) { destroy(cache); }

uint16_t voskel_getCacheSize(const VOSKEL_CACHE* cache) { return cache->size(); }

uint8_t voskel_getCacheScale(const VOSKEL_CACHE* cache) { return cache->scale(); }

uint16_t voskel_getCacheMcuSize(const VOSKEL_CACHE* cache) { return cache->mcuBytes(); }

int voskelCache_getMcu(const VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data) {
  uint8_t* samples = cache->find(mcu, scale);
  if (samples == nullptr) return 0;
  *data = samples;
  return 1;
}

void voskelCache_getFreeMcu(VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data) {
  *data = cache->claim(mcu, scale);
}

// Returns 1 when the samples are ready, and 0 when the buffer is newly claimed and the caller has
// to fill it.
int voskel_getCachedMcu(VOSKEL_CACHE* cache, uint32_t mcu, uint32_t scale, uint8_t** data) {
  if (voskelCache_getMcu(cache, mcu, scale, data)) return 1;
  voskelCache_getFreeMcu(cache, mcu, scale, data);
  return 0;
}
