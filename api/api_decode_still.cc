// The still-image decode: argument check, header dispatch and the route to
// the codec that the header's codec type names.
#include <cstdint>

#include "core/byte_cursor.h"
#include "core/f_codec.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_types.h"
#include "vcodec/v_driver.h"
#include "wcodec/frame_entry.h"

namespace kelvo {
namespace {

bool inGroup(int32_t codecType, uint32_t mask) {
  return codecType >= 0 && codecType <= KELVO_CODEC_MAX_DECODABLE &&
         ((mask >> codecType) & 1u) != 0;
}

// Bytes the caller's buffer holds for a still of this header: a whole frame
// of the delivered type.
int64_t stillOutputBytes(const KelvoDecoderInfo& info) {
  const int64_t bpp = info.vdec.tiny ? 2 : bytesPerPixel(info.raw_type);
  return int64_t{info.width} * info.height * bpp;
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecodeFrame(const uint8_t* input, int size, uint8_t* out) {
  using namespace kelvo;
  if (!KelvoDecCommon_StillErrorCheck_ANI(input, size, out)) {
    KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]return false(KelvoDecCommon_StillErrorCheck_ANI).");
    return 0;
  }
  KelvoDecoderInfo info;
  if (!KelvoDecCommon_GetDecoderInfo_ANI(input, size, &info)) {
    KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]return false(KelvoDecCommon_GetDecoderInfo_ANI).");
    return 0;
  }
  const int32_t codec = info.codecType;
  if (codec < 0 || codec > KELVO_CODEC_MAX_DECODABLE) return 0;
  if (inGroup(codec, KELVO_CODEC_W_GROUP_MASK)) {
    // The W entry, bounded by the input and by the caller's frame buffer.
    const int64_t capacity = stillOutputBytes(info);
    if (capacity <= 0 || capacity > kMaxBufferBytes) return 0;
    return decodeWFrame(input, static_cast<size_t>(size), out, static_cast<size_t>(capacity),
                        &info);
  }
  if (inGroup(codec, KELVO_CODEC_V_GROUP_MASK)) {
    uint8_t* dest = out;
    return decodeVStill(input, size, &dest, stillOutputBytes(info), &info);
  }
  // Codec type 4: the F sample stream, bounded by the input and by the
  // caller's frame buffer.
  const int64_t s = decodeFStream(input, size, info.headerSize, out, stillOutputBytes(info));
  return s < 0 ? 0 : static_cast<int>(static_cast<uint32_t>(s));
}
