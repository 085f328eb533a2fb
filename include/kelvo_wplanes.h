/* The current-generation W plane decoders that the library exports: coded
 * colour planes with alpha, opaque colour planes and 16-bit planes.
 *
 * These entries are given no length. Each reads the plane's extent from the
 * plane's own fields and trusts the caller's buffer to hold it: the larger
 * of the section table's end (sectionOffset + 8) and the plane's end
 * (entropyOffset + 12 + classBytes + modeBytes + zlibBytes). The output must
 * hold w x h pixels (4 bytes each, 2 for the 16-bit decoder). No byte outside
 * those bounds is read or written: a plane whose section table ends past its
 * entropy block is refused (0) as soon as entropyOffset is read, and any
 * other plane that breaks the format fails with 0. The library's own callers
 * use bounded forms that are given both lengths.
 *
 * Every call keeps its state to itself: several may run at once on
 * different planes, each with its own output and records. */
#ifndef KELVO_WPLANES_H
#define KELVO_WPLANES_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Colour with alpha: w x h 32-bit pixels (bytes 0-2 colour in the image's
 * stored order, byte 3 alpha). Reads quality and premultiplied of info (a
 * premultiplied plane has each colour byte lowered to its alpha); vdec is
 * not read. Returns 4 x w x h, or 0 on failure. */
KELVO_API int PVcodecDecoder_32bits_NEW(const uint8_t* plane, uint32_t* out, int w, int h,
                                        VDec_info* vdec, KelvoDecoderInfo* info);

/* Opaque colour: w x h pixels 0xFFRRGGBB (B, G, R, 0xFF in memory). Returns
 * the plane's length up to the end of its zlib data, or 0 on failure and at
 * once when vdec->localTable is 0. */
KELVO_API int PVcodecDecoder_24bits_NEW(const uint8_t* plane, uint32_t* out, int width,
                                        int height, VDec_info* vdec, KelvoDecoderInfo* info);

/* 16-bit planes: w x h little-endian 16-bit values, the low and the high
 * byte predicted as two channels. Returns 4 x w x h, or 0 on failure and at
 * once when vdec->localTable is 0. */
KELVO_API int PVcodecDecoder_RGB_16bits_NEW(const uint8_t* plane, uint16_t* out, int width,
                                            int height, VDec_info* vdec, KelvoDecoderInfo* info);

KELVO_EXTERN_C_END

#endif /* KELVO_WPLANES_H */
