// Choosing the active delta tables, and publishing them.
//
// Each decoder call works from its own table pointers (and, for a key frame
// that carries a delta table, its own copy of that table), so decodes on
// different threads cannot disturb one another. The process-wide pointers
// of kelvo_delta_tables.h and Kelvo_ori_deltaRGB_LOCAL are stored only
// afterwards, with relaxed atomic stores: they tell callers what the last
// call used, and the library itself never reads them back.
#ifndef KELVO_VCODEC_ACTIVE_TABLES_H
#define KELVO_VCODEC_ACTIVE_TABLES_H

#include <cstdint>

namespace kelvo {

// Bytes of a frame-supplied delta table: 512 sign bytes, then 512 unsigned
// 16-bit little-endian magnitudes.
constexpr int64_t kFrameDeltaTableBytes = 1536;
constexpr int kFrameDeltaTableEntries = 515;

// The RGB565 table of a header version: the older table for version 11,
// the newer one for every other version. Entry 0 of the table.
const int32_t* rgbTableForHeaderVersion(int32_t headerVersion);

// Fills `table` (kFrameDeltaTableEntries entries, the caller's storage)
// from kFrameDeltaTableBytes bytes: entries 0..2 are 0, entry 3 + i is
// magnitude i, negated unless sign byte i is 1.
void buildFrameDeltaTable(const uint8_t* bytes, int32_t* table);

// The tables a decoder call used. A null member leaves its exported
// pointer as it was.
struct ActiveTables {
  const int32_t* rgb = nullptr;     // pKelvo_ori_deltaRGB
  const int32_t* coarse = nullptr;  // pKelvo_deltaRGB_RGB121
  const int32_t* alpha = nullptr;   // pKelvo_ori_deltaRGB_8bit
};

// Stores the exported pointers, each with a relaxed atomic store.
void publishActiveTables(const ActiveTables& t);

// Copies a frame delta table into Kelvo_ori_deltaRGB_LOCAL, word by word
// with relaxed atomic stores. Returns the address the exported RGB565
// pointer takes for it (entry 2 of Kelvo_ori_deltaRGB_LOCAL).
const int32_t* publishFrameDeltaTable(const int32_t* table);

}  // namespace kelvo

#endif  // KELVO_VCODEC_ACTIVE_TABLES_H
