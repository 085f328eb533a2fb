// Small checks and queries of the header layer.
#include <cstdint>

#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

// Two independent helpers: an argument check that tests the pointers before the size, so a call
// wrong in both ways stores the address code, and a one-bit header query that stores no error.
extern "C" KELVO_API int KelvoDecCommon_StillErrorCheck_ANI(const void* input, int size,
                                                            const void* output) {
  using namespace kelvo;
  if (!input || !output) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL StillErrorCheck_ANI invalid address ani");
    return 0;
  }
  if (size < 1) {
    storeError(KL_DEC_INVALID_SIZE_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL StillErrorCheck_ANI invalid size ani");
    return 0;
  }
  return 1;
}

extern "C" KELVO_API int KelvoDecCommon_GetOpaqueInfo_ANI(const uint8_t* header) {
  if (!header) return 0;
  // Yields bit 5 of byte 11, so 0x20 gives 1 and 0xDF gives 0. No length is passed, so the caller
  // must provide at least 12 readable bytes.
  return (header[11] >> 5) & 1;
}
