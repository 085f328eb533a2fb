// Index-class table: classes 2 to 15 split the local table in index order,
// class k holding 2^bits[k] entries from base[k] on.
#include "wcodec/index_class.h"

#include "wcodec/plane_readers.h"

namespace kelvo {
namespace {

// 2^b for the sums below, held at a value no table reaches for absurd b.
uint64_t span(int64_t b) {
  if (b < 0) return 0;
  return b >= 40 ? (uint64_t{1} << 40) : (uint64_t{1} << b);
}

// Bits that address n entries: 0 for 1 or less, then ceil(log2 n), at most 16.
uint32_t bitsToAddress(uint32_t n) {
  uint32_t b = 0;
  while (b < kMaxIndexBits && (uint64_t{1} << b) < n) ++b;
  return b;
}

}  // namespace

void makeIndexClassTable(uint32_t base[16], uint32_t bits[16], uint32_t* lastCount,
                         uint32_t* lastBits, uint32_t* lastClass, int nOne, int startBits,
                         uint32_t count) {
  int64_t width[16] = {};
  // Classes 2 to nOne + 1 hold one entry each; the ones after rise by a bit
  // per class from startBits. An nOne of 14 or more leaves no rising class.
  for (int k = 2; k < 16; ++k) {
    const int64_t rank = static_cast<int64_t>(k) - nOne - 2;
    width[k] = (rank < 0 || nOne > 13) ? 0 : startBits + rank;
  }
  bits[0] = 0;
  bits[1] = 0;
  uint64_t start[16] = {};
  for (int k = 2; k < 16; ++k) {
    bits[k] = static_cast<uint32_t>(width[k]);
    start[k] = k == 2 ? 0 : start[k - 1] + span(width[k - 1]);
    base[k] = static_cast<uint32_t>(start[k]);
  }
  // The class of entry count - 1; 0 when classes 2 to 15 end before it.
  const int64_t last = static_cast<int64_t>(count) - 1;
  uint32_t cls = 0;
  for (int k = 2; k < 16; ++k) {
    if (last < static_cast<int64_t>(start[k] + span(width[k]))) {
      cls = static_cast<uint32_t>(k);
      break;
    }
  }
  *lastClass = cls;
  *lastCount = count - (cls ? base[cls] : 0u);
  *lastBits = bitsToAddress(*lastCount);
}

bool buildIndexClassTable(uint8_t classParam, uint32_t tableCount, IndexClassTable* table) {
  const int nOne = classParam >> 4;
  if (tableCount == 0 || nOne > 14) return false;
  makeIndexClassTable(table->base, table->bits, &table->lastCount, &table->lastBits,
                      &table->lastClass, nOne, classParam & 15, tableCount);
  table->tableCount = tableCount;
  return true;
}

}  // namespace kelvo
