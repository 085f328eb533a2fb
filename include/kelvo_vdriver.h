/* The V codec's frame drivers. */
#ifndef KELVO_VDRIVER_H
#define KELVO_VDRIVER_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Decodes a V still image or the key frame of an animation. *outHolder is
 * the destination on entry (the caller's buffer for a still) and the buffer
 * holding the delivered frame on return. size counts the bytes readable
 * from frame. Returns the bytes used, 0 when a block decoder refused the
 * frame, -4 when the conversion failed, -6 out of memory, -7 when a raw
 * plane reaches past size. */
KELVO_API int32_t Kelvo_VDecodeFrame_Low(const uint8_t* frame, uint8_t** outHolder,
                                         KelvoDecoderInfo* info, int32_t size);

/* Decodes the next frame of a V animation (info filled by the peek). On
 * return *outHolder points to the delivered frame in one of ani's output
 * buffers. Returns the bytes used; 0 after the last frame; -10 when the
 * input cannot be buffered, -9 when the frame failed, -7 when a raw plane
 * reaches past the buffered bytes, or a negative code of the key frame. */
KELVO_API int32_t Kelvo_VDecodeAniFrame_Low(KelvoDecoderAniInfo* ani, uint8_t** outHolder,
                                            KelvoDecoderInfo* info);

KELVO_EXTERN_C_END

#endif /* KELVO_VDRIVER_H */
