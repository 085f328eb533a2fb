/* The F codec (a stream of 16-bit samples, each repeating, replacing or
 * stepping the previous one) and the Y entries. */
#ifndef KELVO_FCODEC_H
#define KELVO_FCODEC_H

#include <stdint.h>

#include "kelvo_delta_tables.h"
#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Decodes the F stream at frame + info->headerSize into out, which has room
 * for width x height samples of info. Returns the stream's stored result
 * word, or 0 when the stream does not fit the output or is cut short. */
KELVO_API uint32_t Kelvo_FDecodeFrame_Low(const uint8_t* frame, uint16_t* out,
                                          KelvoDecoderInfo* info);

/* Entries of the Y codec, which this library does not decode: both return 0
 * and read nothing. */
KELVO_API int Kelvo_YDecodeFrame_Low(const uint8_t* frame, uint8_t** outHolder,
                                     KelvoDecoderInfo* info, int size);
KELVO_API int Kelvo_YDecodeAniFrame_Low(KelvoDecoderAniInfo* ani, uint8_t** outHolder,
                                        KelvoDecoderInfo* info);

KELVO_EXTERN_C_END

#endif /* KELVO_FCODEC_H */
