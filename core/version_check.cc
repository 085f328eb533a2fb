// Version checks: is the magic known and its version byte accepted, and is
// the input an NK container.
#include <cstdint>

#include "core/byte_cursor.h"
#include "core/header_kind.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {

// The version byte of each kind: "IM" byte 7 a layout letter; "IT" byte 5 and
// "IFEG" byte 11 equal to 0x15 without bit 7; "KL"/"NK" byte 2 from 11 to 16;
// "KW" byte 2 above 12; F a zero word at 4.
bool versionAccepted(const uint8_t* h, int64_t size) {
  switch (headerKind(h, size)) {
    case HeaderKind::kIm:
      return size > 7 && (h[7] == 'Z' || h[7] == '[' || h[7] == '\\' || h[7] == ']');
    case HeaderKind::kIt:
      return size > 5 && (h[5] & 0x7F) == 0x15;
    case HeaderKind::kIfeg:
      return size > 11 && (h[11] & 0x7F) == 0x15;
    case HeaderKind::kKl:
    case HeaderKind::kNk:
      return size > 2 && h[2] >= 11 && h[2] <= 16;
    case HeaderKind::kKw:
      return size > 2 && h[2] > 12;
    case HeaderKind::kF:
      return size >= 8 && loadU32LE(h + 4) == 0;
    case HeaderKind::kNone:
      break;
  }
  return false;
}

}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_VersionCheck_ANI(const uint8_t* header) {
  using namespace kelvo;
  if (!header) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    return 0;
  }
  // The callers hand over at least the 12 header bytes that every rule lies in.
  if (versionAccepted(header, 12)) return 1;
  storeError(KL_DEC_UNSUPPORTED_VERSION_ANI);
  KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL VersionCheck_ANI unsupported version ani");
  return 0;
}

extern "C" KELVO_API int KelvoDecCommon_OffsetVersionCheck(const uint8_t* input) {
  using namespace kelvo;
  if (!input) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL VersionCheck_ANI invalid address ani");
    return 0;
  }
  if (hasMagic(input, 2, "NK")) return 1;
  storeError(KL_DEC_UNSUPPORTED_VERSION_ANI);
  return 0;
}
