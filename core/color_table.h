// Internal entry points of the colour table: the bounded builder and the
// expansion of one decoded index frame, given the frame's header record.
#ifndef KELVO_CORE_COLOR_TABLE_H
#define KELVO_CORE_COLOR_TABLE_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Builds the colour table of the frame at stream (size bytes) into table,
// which holds tableCapacity bytes: the palette's first maxEntries entries
// (all of them by default). On success stores the number of entries built
// in *count (when given) and returns true; on failure the table is
// untouched.
bool buildColorTable(const uint8_t* stream, int64_t size, uint8_t* table, int64_t tableCapacity,
                     int32_t* count, int64_t maxEntries = INT64_MAX);

// Expands the index frame whose header info describes: out holds width x
// height palette indices and room for outCapacity bytes; stream is the frame
// (header first) with streamLen bytes readable. An index at or beyond the
// palette's ColorCount becomes 0 (transparent black). inputSize is the size
// the frame's decoder reported; it is only checked for being positive. Out
// is left as it was on any failure.
void expandIndexFrame(const KelvoDecoderInfo& info, const uint8_t* stream, int64_t streamLen,
                      int32_t inputSize, uint8_t* out, int64_t outCapacity);

}  // namespace kelvo

#endif  // KELVO_CORE_COLOR_TABLE_H
