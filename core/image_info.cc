// Setting the type fields of a decoder-information record.
#include "core/image_info.h"

#include <cstring>

#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_types.h"

namespace kelvo {

// Fills a record's type fields from tables indexed by the stored type, and checks and clears a
// record before a header is read into it. The clearing covers the whole record, so it has to come
// before the type is applied.
bool applyStoredType(KelvoDecoderInfo* info, uint32_t type) {
  // A negative type from the C entry arrives as a huge unsigned value (-1 as 4294967295), so this
  // one comparison guards both ends of the tables.
  if (type >= KELVO_PIXEL_TYPE_COUNT) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, "KelvoDecCommon_SetImageInfo",
                  "[%s:%d]return false, type is %d", static_cast<int>(type));
    return false;
  }
  info->raw_type = static_cast<int32_t>(type);
  info->bitsPerPixel = KelvoTypeBitsPerPixel[type];
  info->alphaFlag = KelvoTypeHasAlpha[type];
  return true;
}

bool beginHeaderRead(const uint8_t* header, int size, KelvoDecoderInfo* out, const char* reader) {
  if (!header || !out) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, reader, "[%s:%d]KL GetDecoderInfo invalid address ani");
    return false;
  }
  if (size < 1) {
    storeError(KL_DEC_INVALID_SIZE_ANI);
    KELVO_LOGE_AS(KELVO_TAG_COMMON, reader, "[%s:%d]KL GetDecoderInfo invalid size ani");
    return false;
  }
  std::memset(out, 0, sizeof *out);
  return true;
}

}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_SetImageInfo(KelvoDecoderInfo* info, int type) {
  if (!info) return 0;
  // Cleared before the type is tested, so a refused type leaves raw_type 0, itself an accepted
  // type; only the return value tells the two apart.
  info->width = 0;
  info->height = 0;
  info->bitsPerPixel = 0;
  info->alphaFlag = 0;
  info->hdrByte10 = 0;
  info->raw_type = 0;
  return kelvo::applyStoredType(info, static_cast<uint32_t>(type)) ? 1 : 0;
}
