// The animation half of the public API: creating, playing, scaling and
// destroying animations. V animations play through the V animation driver;
// NK containers are recognised but decode nothing in this build.
#include <cstdint>
#include <cstring>

#include "core/ani_input.h"
#include "core/frame_scaler.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_vdriver.h"

namespace kelvo {
namespace {

// 1 while the animation being played is an NK stream whose header parsed;
// recomputed on every frame numbered 1. Process-wide, so one NK animation
// plays at a time.
int nNewVersionCheck = 0;
// The parsed header of the current NK animation.
KelvoDecoderHeader gKelvoDecoderHeader;

// The bytes of the stream's start that lie in the record's read buffer.
int readBufferBytes(const KelvoDecoderAniInfo* ani) {
  if (ani->input_type == KL_INPUT_MEMORY) return ani->input_size;
  return ani->input_size < ani->readBufferSize ? ani->input_size : ani->readBufferSize;
}

// Decides the NK flag when a frame numbered 1 comes up.
void decideNkFlag(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked) {
  if (peeked.frameNumber != 1) return;
  nNewVersionCheck = KelvoDecCommon_OffsetVersionCheck(ani->pReadbuffer);
  if (nNewVersionCheck == 1 &&
      !KelvoDecCommon_ParseHeader_ANI(ani->pReadbuffer, KL_INPUT_MEMORY, readBufferBytes(ani),
                                      &gKelvoDecoderHeader)) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, "KelvoNewVersionCheck", "[%s:%d]return false(KelvoDecParseHeader).");
    nNewVersionCheck = 0;
  }
}

// Peeks the next frame; logs the failure as the calling function.
bool peek(KelvoDecoderAniInfo* ani, KelvoDecoderInfo* info, const char* caller) {
  if (!ani) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, caller, "[%s:%d]pAniDecInfo is null.");
    return false;
  }
  if (!KelvoDecCommon_GetAniDecoderInfo(ani, info)) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, caller,
                  "[%s:%d]return false(KelvoDecCommon_GetAniDecoderInfo).");
    return false;
  }
  return true;
}

// The steps both frame calls share: peek the next frame, decide the NK flag,
// and play a V frame through the V animation driver. True with *frame set
// when a frame was decoded (r >= 0 in *result); false when the caller
// returns *result at once.
bool playNextFrame(KelvoDecoderAniInfo* ani, const char* caller, const char* errorFormat,
                   KelvoDecoderInfo* info, uint8_t** frame, int32_t* result) {
  *result = 0;
  *frame = nullptr;
  if (!peek(ani, info, caller)) return false;
  decideNkFlag(ani, *info);
  // NK containers are decoded ahead on worker threads, which this build
  // does not have.
  if (nNewVersionCheck == 1) return false;
  if (info->codecType != 0) return false;
  *result = Kelvo_VDecodeAniFrame_Low(ani, frame, info);
  if (*result < 0) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, caller, errorFormat, *result);
    return false;
  }
  return *frame != nullptr;
}

}  // namespace
}  // namespace kelvo

extern "C" {

KELVO_API KelvoDecoderAniInfo* KelvoDecCreateAniInfo(const void* input, int ioType, int size) {
  return KelvoDecCommon_CreateAniInfo(input, ioType, size, 0);
}

KELVO_API KelvoDecoderAniInfo* KelvoDecCreateAniInfoDecPadding(const void* input, int ioType,
                                                               int size, int padding) {
  return KelvoDecCommon_CreateAniInfo(input, ioType, size, padding);
}

KELVO_API int KelvoDecodeAniFrame(KelvoDecoderAniInfo* ani, uint8_t* out) {
  using namespace kelvo;
  KelvoDecoderInfo info;
  uint8_t* frame;
  int32_t r;
  if (!playNextFrame(ani, __func__, "[%s:%d] KelvoDecodeAniFrame error nReturn %d ", &info, &frame,
                     &r))
    return r;
  if (out) {
    // The delivered frame is copied whole and contiguous: width x height
    // pixels of the delivered type, whatever the record's row padding.
    const int64_t bytes = int64_t{info.width} * info.height * bytesPerPixel(info.raw_type);
    DravoKelvo_Memcpy(out, frame, static_cast<unsigned>(bytes));
  }
  return r;
}

KELVO_API int KelvoDecodeAniScaledFrame(KelvoDecoderAniInfo* ani, uint8_t* dst, int dstWidth,
                                        int dstHeight) {
  using namespace kelvo;
  KelvoDecoderInfo info;
  uint8_t* frame;
  int32_t r;
  if (!playNextFrame(ani, __func__, "[%s:%d] KelvoDecodeAniScaledFrame error nReturn %d ", &info,
                     &frame, &r))
    return r;
  // The delivered frame's rows are width + padding pixels apart.
  const AniLayout* layout = AniInput(ani).layout();
  const int64_t bpp = scalerBytesPerPixel(info.raw_type);
  const int64_t pitch = (int64_t{info.width} + ani->padding) * bpp;
  const int64_t dstBytes =
      int64_t{dstWidth > 0 ? dstWidth : 0} * (dstHeight > 0 ? dstHeight : 0) * bpp;
  if (!layout ||
      !scaleFrame(info, frame, pitch, layout->caps.output, dst, dstBytes, dstWidth, dstHeight)) {
    KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]return false(KelvoDecCommon_ScaleAniImage_ANI).");
    return -1;
  }
  return r;
}

KELVO_API int KelvoDecodeAniGetWidthHeight(KelvoDecoderAniInfo* ani, int* width, int* height) {
  KelvoDecoderInfo info;
  if (!kelvo::peek(ani, &info, __func__)) return 0;
  if (width) *width = info.width;
  if (height) *height = info.height;
  return 1;
}

KELVO_API void KelvoDecDestroyAniInfo(KelvoDecoderAniInfo* ani) {
  KelvoDecCommon_DestroyAniInfo(ani);
}

}  // extern "C"
