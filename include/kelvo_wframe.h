/* The W codec's frame entry: one W still image or animation frame (header
 * first) into the caller's buffer.
 *
 * The planes of a frame start at pos: the header size, plus 4 and the patch
 * size when the header's patch flag is set. By image kind, tested in this
 * order:
 *   - types 3 (RGB565_A) and 4 (A_RGB565): an RGB565 colour plane at pos and
 *     an alpha plane at pos + alpha_position, each stored or coded; they are
 *     interleaved into 3 bytes per pixel (type 3: RGB565 low byte, high
 *     byte, alpha; type 4: alpha, RGB565 low byte, high byte);
 *   - type 0 (RGB565): one RGB565 plane;
 *   - palette-index images: the palette block, then an index plane of one
 *     palette index per pixel;
 *   - the other types: one plane of the stored type's pixels.
 *
 * Coded planes:
 *   - The RGB565 planes (type 0, and the colour planes of types 3 and 4)
 *     and the alpha planes of types 3 and 4 are decoded by the 16-bit plane
 *     decoder (PVcodecDecoder_RGB_16bits_NEW). The plane's coding mode
 *     (colorMode, or alphaMode while alphaPass is set) must be 8, else the
 *     plane fails. An alpha plane is decoded at a width of (width + 1) / 2:
 *     each 16-bit unit holds two alpha samples, the left one in the low byte,
 *     so that its rows are width bytes padded to an even count.
 *   - Every other coded plane goes through the plane dispatcher
 *     (PVcodecDecoder_NEW), which writes one index byte per pixel for
 *     palette-index planes and 4 bytes per pixel for colour and gray planes
 *     (gray planes: gray, gray, gray, alpha or 0xFF; opaque colour planes:
 *     B, G, R, 0xFF; colour planes with alpha: three colour bytes in the
 *     stored order, then alpha).
 *   - Types 1 (RGB888) and 2 (BGR888) are delivered at 3 bytes per pixel
 *     also from a coded plane: the plane is decoded into a private buffer of
 *     4 bytes per pixel and packed, R, G, B for type 1 and B, G, R for type
 *     2. An opaque colour plane's B, G, R, 0xFF pixel is reordered to that;
 *     the other planes' first three bytes are taken in their order.
 *   - Types 5 to 7 from a coded plane are delivered as the dispatcher writes
 *     them (4 bytes per pixel).
 *
 * A palette image with a patch block whose palette is larger than 32 bytes
 * (ColorCount x colorChannels) reads its colorChannels 16-bit compressed
 * sizes from the palette block in the stream, as one without a patch block
 * does; the index plane follows them and the compressed palette.
 *
 * Bytes written to out, rows packed without padding, by image kind:
 *   type 0:                   width x height x 2 (RGB565 little-endian)
 *   types 3 and 4:            width x height x 3 (interleaved as above)
 *   palette-index images:     width x height x 1 (palette indices)
 *   types 1 and 2:            width x height x 3
 *   types 5, 6 and 7:         width x height x 4
 * KelvoDecodeFrame hands a buffer of width x height x KelvoTypeBytesPerPixel
 * of the stored type, which holds each of these; nothing is written past it.
 *
 * The result is the bytes of the frame used: pos plus the stored plane sizes
 * or the coded plane decoders' results as they come (a success size for
 * coded planes), pos alone for a stored index plane; 0 on failure. Frames
 * whose planes reach past the input fail (0). */
#ifndef KELVO_WFRAME_H
#define KELVO_WFRAME_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Decodes the frame at frame (its header already read into info) into out,
 * which must hold the bytes given above for the frame's kind. Sets
 * out_type to raw_type, colorChannels from the opaque and gray flags, and
 * alphaPass when a coded alpha plane is decoded. The frame is trusted to
 * hold its planes; callers with a length use KelvoDecodeFrame. */
KELVO_API int Kelvo_WDecodeFrame_Low_ANI(const uint8_t* frame, uint8_t* out,
                                         KelvoDecoderInfo* info);

/* Decodes ani's current frame (pCurrentFrame, bounded by ani's input) into
 * *out and adds the result to ani's bufferpoint, also when it is 0. */
KELVO_API int Kelvo_WDecodeAniFrame_Low(KelvoDecoderAniInfo* ani, uint8_t** out,
                                        KelvoDecoderInfo* info);

/* The same decode without touching bufferpoint (the worker threads' form). */
KELVO_API int Kelvo_WDecodeAniFrameThreadJob_Low(KelvoDecoderAniInfo* ani, uint8_t** out,
                                                 KelvoDecoderInfo* info);

/* 0 when value is negative, else the smaller of value and max, as its low
 * 8 bits. */
KELVO_API uint8_t clip2(int value, int max);

/* Does nothing. */
KELVO_API void saveRawFiles(void);

KELVO_EXTERN_C_END

#endif /* KELVO_WFRAME_H */
