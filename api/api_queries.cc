// The public queries that forward to the header layer.
#include <cstdint>

#include "core/last_error.h"
#include "kelvo_api.h"
#include "kelvo_header.h"

extern "C" {

KELVO_API int KelvoDecParseHeader(const void* input, int ioType, int size,
                                  KelvoDecoderHeader* out) {
  return KelvoDecCommon_ParseHeader_ANI(input, ioType, size, out);
}

KELVO_API int KelvoDecVersionCheck(const uint8_t* header) {
  return KelvoDecCommon_VersionCheck_ANI(header);
}

KELVO_API int KelvoDecOffsetVersionCheck(const uint8_t* input) {
  return KelvoDecCommon_OffsetVersionCheck(input);
}

KELVO_API int KelvoDecOrgOpaqueInfo(const uint8_t* header) {
  return KelvoDecCommon_GetOpaqueInfo_ANI(header);
}

KELVO_API void KelvoDecGetVersion(uint32_t* version) {
  if (version) *version = KelvoDecCommon_GetVersion_ANI();
}

KELVO_API int KelvoDecGetLastErr(void) { return kelvo::lastError(); }

KELVO_API int getDecQUANT_MIN(void) { return 0; }

KELVO_API int getDecQUANT_MAX(int quality) {
  // Widened so a quality far outside 0..11 cannot overflow; the result is
  // held to the int range.
  const int64_t limit = 88 - 8 * static_cast<int64_t>(quality);
  if (limit > INT32_MAX) return INT32_MAX;
  if (limit < INT32_MIN) return INT32_MIN;
  return static_cast<int>(limit);
}

}  // extern "C"
