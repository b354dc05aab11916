// The cache of decoded blocks.
#pragma once

#include "fotoquel/jpeg/mcu_cache.h"
#include "foundation/cpp_helpers/owned.h"

struct VOSKEL_CACHE {
 public:
  ZOLERROR init(uint16_t entryCount, uint16_t bucketCount, uint16_t mcuBytes, uint8_t scale);

  /// The block's samples, or NULL.
  uint8_t* find(uint32_t mcu, uint32_t scale) const;

  /// Gives the next buffer in turn to the block.
  uint8_t* claim(uint32_t mcu, uint32_t scale);

  /// Takes back the last claim, whose buffer could not be filled.
  void dropLastClaim();

  void clear();

  uint16_t size() const { return static_cast<uint16_t>(entries_.size()); }
  uint16_t mcuBytes() const { return mcuBytes_; }
  uint8_t scale() const { return scale_; }

 private:
  static constexpr uint16_t kNone = UINT16_MAX;

  struct Entry {
    uint32_t mcu = 0;
    uint32_t scale = 0;
    uint16_t next = kNone;
    bool used = false;
  };

  uint16_t& headOf(uint32_t mcu) const;
  uint8_t* samplesOf(uint16_t entry) const { return samples_.data() + size_t{entry} * mcuBytes_; }
  void evict(uint16_t entry);

  fotoquel::OwnedArray<uint16_t> heads_;
  fotoquel::OwnedArray<Entry> entries_;
  fotoquel::OwnedArray<uint8_t> samples_;
  uint16_t victim_ = 0;
  uint16_t mcuBytes_ = 0;
  uint8_t scale_ = 0;
};
