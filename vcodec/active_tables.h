// Choosing the active delta tables: the process-wide pointers of
// kelvo_delta_tables.h and the delta table a key frame may carry.
#ifndef KELVO_VCODEC_ACTIVE_TABLES_H
#define KELVO_VCODEC_ACTIVE_TABLES_H

#include <cstdint>

namespace kelvo {

// Bytes of a frame-supplied delta table: 512 sign bytes, then 512 unsigned
// 16-bit little-endian magnitudes.
constexpr int64_t kFrameDeltaTableBytes = 1536;

// The RGB565 table of a header version: the older table for version 11,
// the newer one for every other version. Entry 0 of the table.
const int32_t* rgbTableForHeaderVersion(int32_t headerVersion);

// Fills Kelvo_ori_deltaRGB_LOCAL from kFrameDeltaTableBytes bytes: entries
// 0..2 are 0, entry 3 + i is magnitude i, negated unless sign byte i is 1.
// Returns the pointer the short form reads it through (entry 2).
const int32_t* buildFrameDeltaTable(const uint8_t* bytes);

}  // namespace kelvo

#endif  // KELVO_VCODEC_ACTIVE_TABLES_H
