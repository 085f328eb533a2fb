/* Older-generation W plane decoders: planes with explicit Huffman codes,
 * one byte per pixel (one-channel), 32-bit pixels with a local table,
 * opaque RGB as 0xFFRRGGBB words, 16-bit gray values, and the planes of
 * animation frames that copy blocks from the previous frame.
 *
 * These entries are given no plane length. They read the plane's extent
 * from its own header fields and trust the caller's buffer to hold it: the
 * larger of the section table's end (sectionOffset + 12) and the plane's end
 * (entropyOffset + 12 + classBytes + modeBytes + zlibBytes). No byte outside
 * that bound is read: a plane whose section table ends past its entropy
 * block is refused (0) as soon as entropyOffset is read, and within the
 * bound every offset, length, index and count is checked, so a plane that
 * breaks one fails with 0. The output must hold width x height pixels of the
 * decoder's size. A negative width or height, or a null pointer, gives 0 and
 * writes nothing. */
#ifndef KELVO_WOLDER_H
#define KELVO_WOLDER_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Lossless one-byte-per-pixel plane. Returns w x h, 0 on failure. */
KELVO_API uint32_t PVcodecDecoder_1channel_32bits(const uint8_t* plane, uint8_t* out, int w, int h);

/* Near-lossless one-byte-per-pixel plane with 2-bit quant levels and the
 * step limit `limit`; the fifth and sixth arguments are not read. Returns
 * w x h, 0 on failure. */
KELVO_API uint32_t PVcodecDecoder_1channel_32bits_NL(const uint8_t* plane, uint8_t* out, int w,
                                                     int h, int unused5, int unused6, int limit);

/* Fills w x h bytes with value[0]. Returns w x h; 0 (nothing written) when
 * that is not positive or a pointer is null. */
KELVO_API uint32_t PVcodecDecoder_onecolor(const uint8_t* value, uint8_t* out, int w, int h);

/* Lossless 32-bit plane (local table of 32-bit words). Returns 4 x w x h,
 * 0 on failure. */
KELVO_API uint32_t PVcodecDecoder_32bits_local_table(const uint8_t* plane, uint32_t* out, int w,
                                                     int h);

/* Near-lossless 32-bit plane with the step limit `limit` (colour bytes
 * lowered to alpha at the end); the fifth and sixth arguments are not read.
 * Returns 4 x w x h, 0 on failure. */
KELVO_API uint32_t PVcodecDecoder_32bits_local_table_NL(const uint8_t* plane, uint32_t* out, int w,
                                                        int h, int unused5, int unused6, int limit);

/* 32-bit plane driven by info->quality: 11 is lossless with sixteen class
 * contexts, any other value near-lossless with the limit 88 - 8 x quality.
 * The fifth argument is not read. Returns 4 x w x h, 0 on failure. */
KELVO_API uint32_t PVcodecDecoder_32bits_local_table_PNL(const uint8_t* plane, uint32_t* out, int w,
                                                         int h, int unused5,
                                                         const KelvoDecoderInfo* info);

/* Stub: returns 0 and touches nothing. */
KELVO_API uint32_t PVcodecDecoder_32bits_local_table_DIV(void);

/* Lossless opaque RGB plane into 0xFFRRGGBB words. Returns the plane's
 * length (entropyOffset + 12 + classBytes + modeBytes + zlibBytes), 0 on
 * failure or when vdec->localTable is 0. */
KELVO_API uint32_t PVcodecDecoder_24bits(const uint8_t* plane, uint32_t* out, int w, int h,
                                         const VDec_info* vdec);

/* The same plane driven by info->quality: 11 is lossless with sixteen class
 * contexts, any other value quantised with the limit 88 - 8 x quality.
 * Returns the plane's length, 0 on failure or when vdec->localTable is 0. */
KELVO_API uint32_t PVcodecDecoder_24bits_PNL(const uint8_t* plane, uint32_t* out, int w, int h,
                                             const VDec_info* vdec, const KelvoDecoderInfo* info);

/* Quantised opaque RGB plane with the step limit `limit` and the block
 * modes 12 and 20; the sixth argument is not read. Returns the plane's
 * length, 0 on failure or when vdec->localTable is 0. */
KELVO_API uint32_t PVcodecDecoder_24bits_NL(const uint8_t* plane, uint32_t* out, int w, int h,
                                            const VDec_info* vdec, int unused6, int limit);

/* Stub: returns 0 and touches nothing. */
KELVO_API uint32_t PVcodecDecoder_24bits_DIV(void);

/* Inter-frame opaque RGB plane: block mode 7 copies from `previous` (the
 * previous frame, w x h words; it may be `out` itself) displaced by the
 * motion vector of each 8x8 block. Returns the plane's length, 0 on
 * failure or when vdec->localTable is 0. */
KELVO_API uint32_t PVcodecDecoder_24bits_Animation(const uint8_t* plane, uint32_t* out, int w,
                                                   int h, const VDec_info* vdec,
                                                   const uint32_t* previous);

/* The same for 16-bit values; the plane carries a motion table only when
 * hasMotion is non-zero (without one, a mode-7 block fails the plane). */
KELVO_API uint32_t PVcodecDecoder_16bits_Animation(const uint8_t* plane, uint16_t* out, int w,
                                                   int h, const VDec_info* vdec,
                                                   const uint16_t* previous, int hasMotion);

/* Lossless plane of 16-bit values (two bytes predicted apart, one 16-bit
 * addition). Returns 4 x w x h, 0 on failure or when vdec->localTable is
 * 0. */
KELVO_API uint32_t PVcodecDecoder_GrayScale_16bits(const uint8_t* plane, uint16_t* out, int w,
                                                   int h, const VDec_info* vdec);

KELVO_EXTERN_C_END

#endif /* KELVO_WOLDER_H */
