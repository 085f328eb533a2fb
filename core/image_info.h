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

}  // namespace kelvo

#endif  // KELVO_CORE_IMAGE_INFO_H
