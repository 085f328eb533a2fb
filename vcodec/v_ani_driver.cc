// The V animation driver (Kelvo_VDecodeAniFrame_Low): frame 1 as a key
// frame, every later frame as a difference frame against the one before,
// alternating between the odd and even buffers of the animation record.
#include <cstdint>
#include <cstring>

#include "core/ani_input.h"
#include "core/byte_cursor.h"
#include "core/log.h"
#include "kelvo_ani.h"
#include "kelvo_types.h"
#include "kelvo_vcodec.h"
#include "kelvo_vdriver.h"
#include "vcodec/block_decoders.h"
#include "vcodec/output_conversion.h"
#include "vcodec/v_driver.h"

namespace kelvo {
namespace {

constexpr const char* kName = "Kelvo_VDecodeAniFrame_Low";

int32_t notEnoughData() {
  KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d]KL DecodeAniFrame_Low ani not enough data ani.");
  return KL_DEC_NOT_ENOUGH_DATA_ANI;
}

int32_t frameFailed() {
  KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d]KL DecodeAniFrame_Low ani fail ani.");
  return KL_DEC_ANI_FAIL_ANI;
}

int32_t outOfBound() {
  KELVO_LOGE_AS(KELVO_TAG_VCODEC, kName, "[%s:%d]KL DecodeAniFrame_Low out of bound address ani");
  return KL_DEC_INVALID_ADDRESS_ANI;
}

int32_t resultFor(const KelvoDecoderInfo& info, int64_t used) {
  if (info.frameNumber == info.totalFrameNumber) return 0;
  return static_cast<int32_t>(used);
}

int32_t decodeKeyFrame(KelvoDecoderAniInfo* ani, uint8_t** outHolder, KelvoDecoderInfo* info) {
  AniInput input(ani);
  if (!input.next(ani->readBufferSize)) return notEnoughData();
  const int32_t r = decodeVStill(input.frame(), input.buffered(), outHolder, 0, info);
  if (r == 0) return frameFailed();
  if (r < 0) return r;
  if (!input.commit(r)) return frameFailed();
  return resultFor(*info, r);
}

int32_t decodeDiffFrame(KelvoDecoderAniInfo* ani, uint8_t** outHolder, KelvoDecoderInfo* info,
                        bool hasAlpha, const AniBufferSizes& caps) {
  const bool odd = (info->frameNumber & 1) != 0;
  uint8_t* dest = odd ? ani->pOutputBuffer1 : ani->pOutputBuffer2;
  *outHolder = dest;
  AniInput input(ani);
  if (!input.next(ani->readBufferSize)) return notEnoughData();

  uint8_t* color = dest;
  int64_t colorCapacity = caps.output;
  uint8_t* alpha = nullptr;
  if (hasAlpha) {
    color = odd ? ani->pImageBuffer1 : ani->pImageBuffer2;
    alpha = odd ? ani->pAlphaBuffer1 : ani->pAlphaBuffer2;
    colorCapacity = caps.colour;
  }
  if (!dest || !color || (hasAlpha && !alpha)) return frameFailed();
  // The reference planes point into the record's buffers of the other parity
  // (or of this one, after two frames of the same parity).
  const int64_t prevColorCapacity = hasAlpha ? caps.colour : caps.output;
  if (!ani->PreImage || (hasAlpha && !ani->PreAlpha)) return frameFailed();

  const uint8_t* frame = input.frame();
  const int64_t buffered = input.buffered();
  const VPlaneGeometry g = vPlaneGeometry(*info);
  VDec_info* vdec = &info->vdec;

  int64_t colorSize;
  if (vdec->rawColor) {
    const int64_t at = info->headerSize;
    const int64_t rowBytes = g.width * 2;
    if (!fitsIn(at, rowBytes * g.height, buffered)) return outOfBound();
    for (int64_t y = 0; y < g.height; ++y)
      std::memcpy(color + y * g.stride * 2, frame + at + y * rowBytes,
                  static_cast<size_t>(rowBytes));
    colorSize = at + rowBytes * g.height;
  } else if (vdec->lineSkip) {
    colorSize = decodeDiffFrameLineSkip(frame, reinterpret_cast<uint16_t*>(color), info, vdec,
                                        reinterpret_cast<const uint16_t*>(ani->PreImage), buffered,
                                        colorCapacity / 2, prevColorCapacity / 2);
  } else {
    colorSize = decodeDiffFrameColor(frame, reinterpret_cast<uint16_t*>(color), info, vdec,
                                     reinterpret_cast<const uint16_t*>(ani->PreImage), buffered,
                                     colorCapacity / 2, prevColorCapacity / 2);
  }
  if (colorSize <= 0) return frameFailed();

  int64_t alphaSize = 0;
  if (hasAlpha) {
    // The alpha stream's position comes from the frame: it must lie inside
    // the buffered bytes before a pointer is formed from it.
    const int64_t at = info->alpha_position;
    if (at < 0 || at >= buffered) return frameFailed();
    alphaSize = decodeDiffFrameAlpha(frame + at, reinterpret_cast<uint16_t*>(alpha), info, vdec,
                                     reinterpret_cast<const uint16_t*>(ani->PreAlpha),
                                     buffered - at, caps.alpha / 2, caps.alpha / 2);
    if (alphaSize <= 0) return frameFailed();
  }

  const int64_t used = colorSize + alphaSize;
  if (!input.commit(used)) return frameFailed();
  ani->PreImage = color;
  if (hasAlpha) ani->PreAlpha = alpha;

  vdec->out_type = ani->out_type;
  int converted;
  if (hasAlpha) {
    converted = convertOutput(dest, caps.output, color, caps.colour, alpha, caps.alpha, *info, 1);
  } else if (info->raw_type == RGB565) {
    converted = convertOutput(dest, caps.output, dest, caps.output, nullptr, 0, *info, 0);
  } else {
    // The RGB565 frame stays intact in its parity buffer as the reference.
    converted = convertOutput(ani->pOutputBuffer3, caps.output, dest, caps.output, nullptr, 0,
                              *info, 0);
    *outHolder = ani->pOutputBuffer3;
  }
  if (!converted) return KL_DEC_UNSUPPORTED_TYPE_ANI;
  return resultFor(*info, used);
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int32_t Kelvo_VDecodeAniFrame_Low(KelvoDecoderAniInfo* ani,
                                                       uint8_t** outHolder,
                                                       KelvoDecoderInfo* info) {
  using namespace kelvo;
  if (!ani || !outHolder || !info) return KL_DEC_ANI_FAIL_ANI;
  const bool hasAlpha = vFrameHasAlpha(*info);
  info->vdec.padding = ani->padding;
  info->vdec.pAniDecInfo = ani;
  // Every record's buffers were sized from its stream's first frame; a
  // frame of another geometry, stored type or alpha flag is refused.
  AniBufferSizes caps;
  if (!AniInput(ani).buffersFor(*info, &caps)) return frameFailed();
  if (info->frameNumber == 1) return decodeKeyFrame(ani, outHolder, info);
  return decodeDiffFrame(ani, outHolder, info, hasAlpha, caps);
}
