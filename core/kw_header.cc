// Reader of the "KW" header: 2 version, 3 animation bit, 4 stored type,
// 6-9 width and height, 10 a byte kept whole; the W data starts at 12.
#include <cstdint>
#include <cstring>

#include "core/byte_cursor.h"
#include "core/header_kind.h"
#include "core/image_info.h"
#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

// Fills a KelvoDecoderInfo from a fixed-layout header and returns 1, or 0 when the header is
// refused. Each size check comes before the bytes it covers are read. A refusal can follow writes
// to out, so its fields count only after a return of 1.
extern "C" KELVO_API int KelvoDecCommon_WGetDecoderInfo(const uint8_t* header, int size,
                                                        KelvoDecoderInfo* out) {
  using namespace kelvo;
  if (!beginHeaderRead(header, size, out, __func__)) return 0;
  if (size < 3) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL GetDecoderInfo out of bound address ani");
    return 0;
  }
  const uint8_t* h = header;
  const uint8_t version = h[2];
  // With the KW magic, versions 12 to 255 pass; without it, a version byte of 0xF1 alone admits
  // the header.
  if (hasMagic(h, size, "KW")) {
    if (version < 12) return 0;
  } else if (version != 0xF1) {
    return 0;
  }
  // Byte 10 is the highest index read below, so 11 bytes are enough to parse.
  if (size <= 10) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL GetDecoderInfo out of bound address ani");
    return 0;
  }
  if (!applyStoredType(out, h[4])) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]return false(KelvoDecCommon_SetImageInfo)");
    return 0;
  }
  out->width = loadU16LE(h + 6);
  out->height = loadU16LE(h + 8);
  out->hdrByte10 = h[10];
  if (out->width == 0 || out->height == 0) {
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]Image size error. width %d height %d.", out->width,
               out->height);
    return 0;
  }
  out->aniFlag = (h[3] >> 7) & 1;
  out->headerSize = 12;
  out->codecType = 1;
  return 1;
}
