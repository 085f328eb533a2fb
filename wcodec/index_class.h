// The index-class table of a current-generation plane: which local-table
// entries a residual class 2 to 15 addresses, and how many index bits follow
// its class symbol.
#ifndef KELVO_WCODEC_INDEX_CLASS_H
#define KELVO_WCODEC_INDEX_CLASS_H

#include <cstdint>

#include "wcodec/plane_readers.h"

namespace kelvo {

// Fills bits[0..15] and base[2..15] (base[0] and base[1] are left alone) and
// the three last-class outputs from nOne, startBits and the entry count.
// Never writes outside its arrays, whatever the arguments; the format keeps
// nOne at 14 or below and count at 1 or more, and the plane decoders refuse
// planes outside that before they call it.
void makeIndexClassTable(uint32_t base[16], uint32_t bits[16], uint32_t* lastCount,
                         uint32_t* lastBits, uint32_t* lastClass, int nOne, int startBits,
                         uint32_t count);

// Index bits never exceed what a 65535-entry table needs.
constexpr unsigned kMaxIndexBits = 16;

struct IndexClassTable {
  uint32_t base[16] = {};
  uint32_t bits[16] = {};
  uint32_t lastCount = 0;
  uint32_t lastBits = 0;
  uint32_t lastClass = 0;
  uint32_t tableCount = 0;
};

// The table of a plane from its classParam byte (nOne in the high nibble,
// startBits in the low one) and tableCount. False for a plane outside the
// format: tableCount 0 or nOne above 14.
bool buildIndexClassTable(uint8_t classParam, uint32_t tableCount, IndexClassTable* table);

// The number of index bits that class k takes: lastBits for the last class
// (when lastCount is not 0), bits[k] otherwise.
inline uint32_t indexBitsOf(const IndexClassTable& table, uint32_t k);

// Reads the index bits of a class-k residual and gives its local-table
// index. False, and the plane must fail, when k is not a table class (2 to
// 15), when it would take more than 16 bits, or when the index is not below
// tableCount.
inline bool readTableIndex(const IndexClassTable& table, uint32_t k, IndexBitReader& reader,
                           uint32_t* index);

inline uint32_t indexBitsOf(const IndexClassTable& table, uint32_t k) {
  if (k == table.lastClass && table.lastCount != 0) return table.lastBits;
  return table.bits[k & 15u];
}

inline bool readTableIndex(const IndexClassTable& table, uint32_t k, IndexBitReader& reader,
                           uint32_t* index) {
  if (k < 2 || k > 15) return false;
  uint32_t v = 0;
  if (!reader.field(indexBitsOf(table, k), &v)) return false;
  const uint64_t at = static_cast<uint64_t>(table.base[k]) + v;
  if (at >= table.tableCount) return false;
  *index = static_cast<uint32_t>(at);
  return true;
}

}  // namespace kelvo

#endif  // KELVO_WCODEC_INDEX_CLASS_H
