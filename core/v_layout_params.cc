// The V-codec parameters that follow from a stream layout.
//
// Every layout gets the frame-count rule for multiFrame and the defaults
// below; each row then sets its section-table offset (header_len), its
// offset form, its block-mode width and where its table-select and raw-escape
// bits live in the header.
#include <cstdint>

#include "core/last_error.h"
#include "core/log.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Bytes a layout's row reads: one past the highest header byte it looks at.
int64_t minimumSize(int layout) {
  switch (layout) {
    case 0:
      return 11;  // bytes 9 and 10
    case 1:
      return 5;  // byte 4
    case 2:
    case 3:
    case 4:
      return 7;  // byte 6
    case 7:
      return 6;  // bytes 3 to 5
    default:
      return 9;  // layouts 5, 6 and above: bytes 6 and 8
  }
}

// Layouts 5 and 6 (the "IM" '\\' and ']' forms): a longer section-table
// offset when the alpha plane follows the colour.
int32_t imLongHeaderLen(const uint8_t* h, int32_t multiFrame) {
  if (multiFrame) return 17;
  return (h[8] & 0x40) ? 13 : 9;
}

void imBits(const uint8_t* h, VDec_info* v) {
  v->tableSelect = h[6] & 0x1F;
  v->rawEscape = (h[6] >> 5) & 1;
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_GetVDecoder_CommonVersionInfo(const uint8_t* header,
                                                                      int size, int layout,
                                                                      int frameCount,
                                                                      VDec_info* out) {
  using namespace kelvo;
  if (!header || !out) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    return 0;
  }
  if (size < minimumSize(layout)) {
    storeError(KL_DEC_INVALID_ADDRESS_ANI);
    KELVO_LOGE(KELVO_TAG_COMMON, "[%s:%d]KL CommonVersionInfo out of bound address ani");
    return 0;
  }
  const uint8_t* h = header;
  VDec_info* v = out;
  if (frameCount >= 2) v->multiFrame = 1;
  v->vdecVersion = layout;
  v->tiny = 0;
  v->diffHeaderForm = 0;
  v->modeBits = 2;
  switch (layout) {
    case 0:  // "IFEG"
      if (h[9] >= 16) v->multiFrame = 1;
      v->header_len = 21;
      v->modeBits = 3;
      v->tableSelect = h[10];
      v->diffHeaderForm = 2;
      break;
    case 1:  // "IT"
      v->header_len = 8;
      v->offsetShift = 0;
      v->modeBits = 3;
      v->tableSelect = h[4] >> 4;
      v->tiny = 1;
      break;
    case 2:  // "IM" 'Z'
      v->header_len = v->multiFrame ? 24 : 8;
      v->offsetShift = 2;
      imBits(h, v);
      break;
    case 3:  // "IM" '['
      v->header_len = v->multiFrame ? 16 : 8;
      v->offsetShift = 2;
      imBits(h, v);
      break;
    case 4:  // no header carries this layout
      v->header_len = 8;
      imBits(h, v);
      break;
    case 5:  // "IM" '\\'
      v->header_len = imLongHeaderLen(h, v->multiFrame);
      v->offsetShift = 2;
      imBits(h, v);
      break;
    case 7:  // KL / NK
      v->header_len = v->multiFrame ? 24 : (h[3] < 3 ? 12 : 16);
      v->offsetShift = 0;
      v->tableSelect = h[4] & 0x1F;
      v->rawEscape = (h[5] >> 7) & 1;
      break;
    default:  // "IM" ']' and any higher layout
      v->header_len = imLongHeaderLen(h, v->multiFrame);
      imBits(h, v);
      break;
  }
  return 1;
}
