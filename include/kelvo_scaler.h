/* Resizing of one decoded animation frame. */
#ifndef KELVO_SCALER_H
#define KELVO_SCALER_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Scales the info.width x info.height frame at src (rows packed, pixels of
 * info.raw_type) into dstWidth x dstHeight pixels at dst: nearest neighbour
 * for 2 and 4 bytes per pixel, the average of four samples for 3 bytes per
 * pixel. Types 3 and 4 are refused. Returns 1 on success; 0 on failure with
 * debug_KelvoDecError set (-4 type, -6 null destination or no memory, -8 a
 * size below 1 or too large, -7 a null source). */
KELVO_API int KelvoDecCommon_ScaleAniImage_ANI(KelvoDecoderInfo info, uint8_t* src, uint8_t* dst,
                                               int dstWidth, int dstHeight);

KELVO_EXTERN_C_END

#endif /* KELVO_SCALER_H */
