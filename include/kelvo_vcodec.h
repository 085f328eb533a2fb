/* The V codec's block decoders: key frames and difference frames.
 *
 * Each decodes one plane of 16-bit samples (RGB565 pixels, or pairs of 8-bit
 * alpha values) from a V frame and returns the byte count described below,
 * or 0 when it refuses the frame. Each call decodes from its own tables and
 * then stores the process-wide delta-table pointers of kelvo_delta_tables.h
 * (and a frame's own table) with atomic stores, so calls on different
 * threads, with different records and inputs, may run at the same time. The
 * pointers then show the tables of whichever call stored last, and while
 * frames with their own tables decode at once, the exported table may hold
 * words of more than one of them. */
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
 *
 * This decoder and the others here that take no input size read no more
 * than the largest number of bytes a valid frame of the record's geometry
 * can occupy from pInputStream (below); a frame whose offsets point further
 * fails with 0. So a valid frame is read only within itself, and any input
 * is read only within that bound: a caller that cannot provide that many
 * readable bytes must make sure the frame is valid, or use the
 * drivers, which pass the real length. The bound, computed in 64 bits and
 * capped at INT32_MAX, with B the number of 4x4 blocks of a plane of
 * W x H 16-bit samples, ceil(W / 4) * ceil(H / 4):
 *   key frames (TINY: W = width, 12 head bytes; alpha: W = (width + 1) / 2,
 *     8 head bytes): head + ceil(116 B / 8) + 6 B + 34 B + 12
 *   difference frames (LineSkip: W = width, head = max(header_len + 12, 20);
 *     ani_alpha: W = (width + 1) / 2, 8 head bytes):
 *     head + ceil(217 B / 8) + 32 B + 8 */
KELVO_API uint32_t __KL_DecodeOneFrame_A9LL_TINY(const uint8_t* pInputStream, uint16_t* pDecBuf,
                                                 const KelvoDecoderInfo* pImageInfo,
                                                 const VDec_info* pVDec_info);

/* Alpha plane of a V still image or key frame; pInputStream is the frame
 * start + alpha_position. pDecBuf holds height rows of
 * (width + 1 + padding) / 2 samples of two alpha bytes each. Returns the
 * bytes of the alpha stream, or 0. It takes no input size and reads within
 * the bound above. */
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
 * with a bit that leaves the whole strip unchanged. It takes no input size
 * and reads within the bound above. */
KELVO_API int32_t __KL_DecodeOneFrame_A9LL_ani_LineSkip(const uint8_t* pInputStream,
                                                        uint16_t* pDecBuf,
                                                        const KelvoDecoderInfo* pImageInfo,
                                                        const VDec_info* pVDec_info,
                                                        const KelvoDecoderAniInfo* pAniDecInfo);

/* Alpha plane of a difference frame; pInputStream is the frame start +
 * alpha_position. Starts from a copy of pAniDecInfo->PreAlpha (height rows
 * of (width + padding + 1) / 2 samples of two alpha bytes each). Returns the
 * bytes of the alpha stream, or 0. It takes no input size and reads within
 * the bound above. */
KELVO_API int32_t __KL_DecodeOneFrame_A9LL_ani_alpha(const uint8_t* pInputStream,
                                                     uint16_t* pDecBuf,
                                                     const KelvoDecoderInfo* pImageInfo,
                                                     const VDec_info* pVDec_info,
                                                     const KelvoDecoderAniInfo* pAniDecInfo);

KELVO_EXTERN_C_END

#endif /* KELVO_VCODEC_H */
