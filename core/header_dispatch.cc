// The still-image dispatch: the magic picks the header reader.
#include <cstdint>

#include "core/header_kind.h"
#include "core/log.h"
#include "kelvo_header.h"

// Passes the caller's arguments on unchanged to the reader chosen by the leading bytes and reduces
// its answer to 1 or 0. Nothing is checked here: a null or too short buffer makes headerKind
// return kNone, which ends at the last log line with out untouched and no error code stored.
extern "C" KELVO_API int KelvoDecCommon_GetDecoderInfo_ANI(const uint8_t* input, int size,
                                                           KelvoDecoderInfo* out) {
  using namespace kelvo;
  const HeaderKind kind = headerKind(input, size);
  switch (kind) {
    case HeaderKind::kIm:
    case HeaderKind::kIfeg:
    case HeaderKind::kIt:
      // The kind travels as its enumerator value (kIm 1, kIt 2, kIfeg 3), so reordering HeaderKind
      // would change what this reader receives.
      if (KelvoDecCommon_VGetDecoderInfo(input, size, out, static_cast<int>(kind))) return 1;
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KelvoDecCommon_VGetDecoderInfo return is false.");
      return 0;
    case HeaderKind::kKl:
    case HeaderKind::kNk:
      if (KelvoDecCommon_KGetDecoderInfo_ANI(input, size, out)) return 1;
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KelvoDecCommon_KGetDecoderInfo_ANI return is false.");
      return 0;
    case HeaderKind::kKw:
      if (KelvoDecCommon_WGetDecoderInfo(input, size, out)) return 1;
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KelvoDecCommon_WGetDecoderInfo return is false.");
      return 0;
    case HeaderKind::kF:
      if (KelvoDecCommon_FGetDecoderInfo(input, size, out)) return 1;
      KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KelvoDecCommon_FGetDecoderInfo return is false.");
      return 0;
    case HeaderKind::kNone:
      break;
  }
  KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return is false.");
  return 0;
}
