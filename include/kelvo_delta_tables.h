/* The delta tables shared by the V and F codecs, and the process-wide
 * pointers through which the V decoders reach the active ones. */
#ifndef KELVO_DELTA_TABLES_H
#define KELVO_DELTA_TABLES_H

#include <stdint.h>

#include "kelvo_export.h"

KELVO_EXTERN_C_BEGIN

KELVO_API extern const int32_t Kelvo_ori_deltaRGB[515];
KELVO_API extern const int32_t Kelvo_ori_deltaRGB_new[515];
KELVO_API extern const int32_t Kelvo_deltaRGB_RGB121[515];
KELVO_API extern const int32_t Kelvo_ori_deltaRGB_8bit[259];
KELVO_API extern const int32_t Kelvo_dec_deltaYCbCr420[512];
/* The F codec's table: entries 0..510 are Kelvo_ori_deltaRGB 4..514. */
KELVO_API extern const int32_t DRAVO_FDEC_TABLE[512];

/* The delta table carried by the last key frame that had one; each word is
 * stored with an atomic store after the frame's own decode. */
KELVO_API extern int32_t Kelvo_ori_deltaRGB_LOCAL[515];
/* Active tables of the last V decoder call, stored (atomically) by each
 * call; the decoders themselves never read them back. */
KELVO_API extern const int32_t* pKelvo_ori_deltaRGB;
KELVO_API extern const int32_t* pKelvo_deltaRGB_RGB121;
KELVO_API extern const int32_t* pKelvo_ori_deltaRGB_8bit;

KELVO_EXTERN_C_END

#endif /* KELVO_DELTA_TABLES_H */
