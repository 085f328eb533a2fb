// Reader of the F header: "mRFP", a 32-bit zero word, width at 8 and height
// at 12 (16-bit each); the F samples start at 20.
#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/header_kind.h"
#include "core/last_error.h"
#include "core/image_info.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {
constexpr int32_t kFHeaderSize = 20;
}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_FGetDecoderInfo(const uint8_t* header, int size,
                                                        KelvoDecoderInfo* out) {
  using namespace kelvo;
  if (!beginHeaderRead(header, size, out, __func__)) return 0;
  // The whole header must be there before any field of it is read.
  if (size < kFHeaderSize) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL GetDecoderInfo out of bound address ani");
    return 0;
  }
  const uint8_t* h = header;
  if (!hasFMagic(h, size)) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return false.");
    return 0;
  }
  if (loadU32LE(h + 4) != 0) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return false(KL GetDecoderInfo get 4bytes little end).");
    return 0;
  }
  out->width = loadU16LE(h + 8);
  out->height = loadU16LE(h + 12);
  out->bitsPerPixel = 2;
  out->alphaFlag = 0;
  out->raw_type = RGB565;
  out->headerSize = kFHeaderSize;
  out->codecType = KELVO_CODEC_F;
  if (out->width == 0 || out->height == 0) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]Image size error. width %d height %d.", out->width,
               out->height);
    return 0;
  }
  return 1;
}
