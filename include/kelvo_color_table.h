/* Colour tables of palette-index frames: a KL or NK frame whose indexColor
 * flag is set carries a palette block, from which a table of 4-byte entries
 * is built; decoded index frames are expanded through it. */
#ifndef KELVO_COLOR_TABLE_H
#define KELVO_COLOR_TABLE_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Builds the colour table of the frame at stream (size readable bytes, the
 * KL/NK header included) into table, which has room for ColorCount x 4
 * bytes. Returns 1, or 0 with the table untouched. */
KELVO_API int KelvoDecCommon_MakeColorTable(const uint8_t* stream, int size, uint8_t* table);

/* The same, after checking its arguments. */
KELVO_API int KelvoMakeColorTable(const uint8_t* stream, int size, uint8_t* table);

/* Expands the palette-index frame that frame describes (its bufferpoint is
 * the frame's offset in the input) in place: out holds width x height index
 * bytes on entry and receives width x height 4-byte entries. inputSize is the
 * frame's size as its decoder reported it; inputBase is the whole input. Out
 * is left as it was when the frame is no index frame or cannot be read. */
KELVO_API void indexColorProcess(KelvoDecoderAniInfo* frame, uint8_t* out, int inputSize,
                                 uint8_t* inputBase);

KELVO_EXTERN_C_END

#endif /* KELVO_COLOR_TABLE_H */
