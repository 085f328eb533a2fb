/* The header layer: recognising header kinds and reading them into a
 * KelvoDecoderInfo. Functions return 1 for success and 0 for failure, and
 * store the failure code in debug_KelvoDecError where one is defined. */
#ifndef KELVO_HEADER_H
#define KELVO_HEADER_H

#include <stdint.h>

#include "kelvo_export.h"
#include "kelvo_records.h"

KELVO_EXTERN_C_BEGIN

/* Reads a "KL" or "NK" frame header of size readable bytes into out. */
KELVO_API int KelvoDecCommon_KGetDecoderInfo_ANI(const uint8_t* header, int size,
                                                 KelvoDecoderInfo* out);

KELVO_EXTERN_C_END

#endif /* KELVO_HEADER_H */
