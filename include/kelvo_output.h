/* Conversion of decoded V frames (an RGB565 colour plane and an optional
 * 8-bit alpha plane) into the delivered pixel type. */
#ifndef KELVO_OUTPUT_H
#define KELVO_OUTPUT_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Converts the stride x height area of a frame (stride = width + padding of
 * info->vdec) from the colour plane, and for types 3 to 7 the alpha plane,
 * into dst in the layout of info->raw_type. Alpha rows are the stride rounded
 * up to even bytes long. Types 1, 2, 5, 6 and 7 work from the last pixel to
 * the first, so dst may be the colour plane's own buffer; types 3 and 4 need
 * a separate dst and always read the alpha plane. hasAlpha selects the alpha
 * plane (non-zero) or 0xFF (zero) for types 5 to 7.
 * Returns 1 when converted or nothing needed converting; 0 when
 * info->vdec.out_type differs from info->raw_type, or when a plane the
 * conversion needs is missing or larger than the library can address. */
KELVO_API int __KL_DecodeOneFrame_OutputHandling(uint8_t* dst, const uint16_t* color,
                                                 const uint8_t* alpha, const KelvoDecoderInfo* info,
                                                 int hasAlpha);

KELVO_EXTERN_C_END

#endif /* KELVO_OUTPUT_H */
