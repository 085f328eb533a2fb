/* The V codec's block decoders: key frames and difference frames.
 *
 * Each decodes one plane of 16-bit samples (RGB565 pixels, or pairs of 8-bit
 * alpha values) from a V frame and returns the byte count described below,
 * or 0 when it refuses the frame. They set the process-wide delta-table
 * pointers of kelvo_delta_tables.h, so one V frame is decoded at a time. */
#ifndef KELVO_VCODEC_H
#define KELVO_VCODEC_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Colour plane of a V still image or key frame. EncSize is the number of
 * bytes readable from pInputStream (the frame start). pDecBuf holds height
 * rows of width + padding samples. Returns the frame's ani_position for an
 * animated frame, else the end offset of the colour data; 0 on failure. */
KELVO_API uint32_t __KL_DecodeOneFrame_A9LL(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                            const KelvoDecoderInfo* pImageInfo,
                                            const VDec_info* pVDec_info, int32_t EncSize);

/* A frame of the small "IT" header, written as RGB565 straight into pDecBuf
 * (width x height pixels, no padding). Returns the bytes of the frame, or 0.
 * It takes no input size: the caller vouches for the frame's bytes. */
KELVO_API uint32_t __KL_DecodeOneFrame_A9LL_TINY(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                 const KelvoDecoderInfo* pImageInfo,
                                                 const VDec_info* pVDec_info);

/* Alpha plane of a V still image or key frame; pInputStream is the frame
 * start + alpha_position. pDecBuf holds height rows of
 * (width + 1 + padding) / 2 samples of two alpha bytes each. Returns the
 * bytes of the alpha stream, or 0. It takes no input size: the caller
 * vouches for the stream's bytes. */
KELVO_API uint32_t __KL_DecodeOneFrame_A9LL_alpha(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                  const KelvoDecoderInfo* pImageInfo,
                                                  const VDec_info* pVDec_info);

/* Colour plane of a difference frame (second and later frames of a V
 * animation): starts from a copy of pAniDecInfo->PreImage (the previous
 * frame's plane, same layout as pDecBuf: height rows of width + padding
 * samples) and rewrites what the frame codes. EncSize is the number of bytes
 * readable from pInputStream (the frame start). Returns the frame size from
 * the frame's difference header, or 0 on failure. */
KELVO_API int32_t __KL_DecodeOneFrame_A9LL_ani(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                               const KelvoDecoderInfo* pImageInfo,
                                               const VDec_info* pVDec_info,
                                               const KelvoDecoderAniInfo* pAniDecInfo,
                                               int32_t EncSize);

/* The same for frames whose header sets lineSkip: each 16-row strip opens
 * with a bit that leaves the whole strip unchanged. It takes no input size:
 * the caller vouches for the frame's bytes. */
KELVO_API int32_t __KL_DecodeOneFrame_A9LL_ani_LineSkip(const uint8_t* pInputStream,
                                                        uint16_t* pDecBuf,
                                                        const KelvoDecoderInfo* pImageInfo,
                                                        const VDec_info* pVDec_info,
                                                        const KelvoDecoderAniInfo* pAniDecInfo);

/* Alpha plane of a difference frame; pInputStream is the frame start +
 * alpha_position. Starts from a copy of pAniDecInfo->PreAlpha (height rows
 * of (width + padding + 1) / 2 samples of two alpha bytes each). Returns the
 * bytes of the alpha stream, or 0. It takes no input size: the caller
 * vouches for the stream's bytes. */
KELVO_API int32_t __KL_DecodeOneFrame_A9LL_ani_alpha(const uint8_t* pInputStream,
                                                     uint16_t* pDecBuf,
                                                     const KelvoDecoderInfo* pImageInfo,
                                                     const VDec_info* pVDec_info,
                                                     const KelvoDecoderAniInfo* pAniDecInfo);

KELVO_EXTERN_C_END

#endif /* KELVO_VCODEC_H */
