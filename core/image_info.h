// Shared steps of the header readers.
#ifndef KELVO_CORE_IMAGE_INFO_H
#define KELVO_CORE_IMAGE_INFO_H

#include <cstdint>

#include "kelvo_records.h"

namespace kelvo {

// Sets raw_type, bitsPerPixel and alphaFlag for a stored type below 8. A
// larger value logs the refusal under KelvoDecCommon_SetImageInfo's name and
// returns false, leaving the record untouched.
bool applyStoredType(KelvoDecoderInfo* info, uint32_t type);

// The opening steps of the KW, F and V readers: a null header or record
// stores -7, a size below 1 stores -8 (each logged under `reader`'s name);
// otherwise the record is cleared and true returned.
bool beginHeaderRead(const uint8_t* header, int size, KelvoDecoderInfo* out, const char* reader);

}  // namespace kelvo

#endif  // KELVO_CORE_IMAGE_INFO_H
