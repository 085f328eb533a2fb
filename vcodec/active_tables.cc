#include "vcodec/active_tables.h"

#include "core/byte_cursor.h"
#include "kelvo_delta_tables.h"

namespace kelvo {
namespace {

// A relaxed atomic store to a plain exported object: the objects are C data
// of the public header, so they cannot be declared std::atomic.
template <class T>
void storeRelaxed(T* where, T value) {
  __atomic_store_n(where, value, __ATOMIC_RELAXED);
}

}  // namespace

const int32_t* rgbTableForHeaderVersion(int32_t headerVersion) {
  return headerVersion == 11 ? Kelvo_ori_deltaRGB : Kelvo_ori_deltaRGB_new;
}

void buildFrameDeltaTable(const uint8_t* bytes, int32_t* table) {
  const uint8_t* signs = bytes;
  const uint8_t* magnitudes = bytes + 512;
  table[0] = 0;
  table[1] = 0;
  table[2] = 0;
  for (int i = 0; i < 512; ++i) {
    const int32_t magnitude = loadU16LE(magnitudes + 2 * i);
    // Only a sign byte of exactly 1 means positive; 0 and every other value
    // mean negative.
    table[3 + i] = signs[i] == 1 ? magnitude : -magnitude;
  }
}

void publishActiveTables(const ActiveTables& t) {
  if (t.rgb) storeRelaxed(&pKelvo_ori_deltaRGB, t.rgb);
  if (t.coarse) storeRelaxed(&pKelvo_deltaRGB_RGB121, t.coarse);
  if (t.alpha) storeRelaxed(&pKelvo_ori_deltaRGB_8bit, t.alpha);
}

const int32_t* publishFrameDeltaTable(const int32_t* table) {
  for (int i = 0; i < kFrameDeltaTableEntries; ++i)
    storeRelaxed(&Kelvo_ori_deltaRGB_LOCAL[i], table[i]);
  return Kelvo_ori_deltaRGB_LOCAL + 2;
}

}  // namespace kelvo
