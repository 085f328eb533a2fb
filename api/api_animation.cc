// The animation half of the public API: creating, playing, scaling and
// destroying animations. V animations play through the V animation driver;
// NK containers through the frame-ahead manager (api_nk_animation.cc).
#include <cstdint>
#include <cstring>

#include "api/nk_route.h"
#include "core/ani_input.h"
#include "core/frame_scaler.h"
#include "core/log.h"
#include "core/pixel_types.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_header.h"
#include "kelvo_shims.h"
#include "kelvo_vdriver.h"
#include "threads/manager_internal.h"

namespace kelvo {
namespace {

// False, logged as the calling function, for a null record.
bool hasRecord(const KelvoDecoderAniInfo* ani, const char* caller) {
  if (!ani) KELVO_LOGE_AS(KELVO_TAG_DECODER, caller, "[%s:%d]pAniDecInfo is null.");
  return ani != nullptr;
}

// Peeks the next frame; logs the failure as the calling function.
bool peek(KelvoDecoderAniInfo* ani, KelvoDecoderInfo* info, const char* caller) {
  if (!hasRecord(ani, caller)) return false;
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
// returns *result at once (negative: nothing was delivered), or plays the
// NK frame when *nk is set (with the stream's header in *nkHeader).
bool playNextFrame(KelvoDecoderAniInfo* ani, const char* caller, const char* errorFormat,
                   KelvoDecoderInfo* info, uint8_t** frame, int32_t* result, bool* nk,
                   KelvoDecoderHeader* nkHeader) {
  *result = -1;
  *frame = nullptr;
  *nk = false;
  if (!peek(ani, info, caller)) return false;
  decideNkFlag(ani, *info);
  if (routeIsNk(ani, nkHeader)) {
    *nk = true;
    return false;
  }
  // Only codec type 0 plays outside an NK container.
  if (info->codecType != 0) return false;
  const int32_t r = Kelvo_VDecodeAniFrame_Low(ani, frame, info);
  if (r < 0) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, caller, errorFormat, r);
    *result = r;
    return false;
  }
  if (!*frame) return false;
  *result = r;
  return true;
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
  bool nk;
  KelvoDecoderHeader header;
  // Refused before anything moves: a later call with a buffer gets the
  // same frame.
  if (!hasRecord(ani, __func__) || !out) return -1;
  if (!playNextFrame(ani, __func__, "[%s:%d] KelvoDecodeAniFrame error nReturn %d ", &info, &frame,
                     &r, &nk, &header))
    return nk ? playPeekedNkFrame(ani, info, out, INT64_MAX, &header) : r;
  // The delivered frame is copied whole and contiguous: width x height
  // pixels of the delivered type, whatever the record's row padding.
  const int64_t bytes = int64_t{info.width} * info.height * bytesPerPixel(info.raw_type);
  DravoKelvo_Memcpy(out, frame, static_cast<unsigned>(bytes));
  return r;
}

KELVO_API int KelvoDecodeAniScaledFrame(KelvoDecoderAniInfo* ani, uint8_t* dst, int dstWidth,
                                        int dstHeight) {
  using namespace kelvo;
  KelvoDecoderInfo info;
  uint8_t* frame;
  int32_t r;
  bool nk;
  KelvoDecoderHeader header;
  if (!hasRecord(ani, __func__) || !dst) return -1;
  if (!playNextFrame(ani, __func__, "[%s:%d] KelvoDecodeAniScaledFrame error nReturn %d ", &info,
                     &frame, &r, &nk, &header))
    return nk ? playScaledNkFrame(ani, info, &header, dst, dstWidth, dstHeight) : r;
  // The delivered frame's rows are width + padding pixels apart.
  AniBufferSizes caps;
  const bool sized = AniInput(ani).buffersFor(info, &caps);
  const int64_t bpp = scalerBytesPerPixel(info.raw_type);
  const int64_t pitch = (int64_t{info.width} + ani->padding) * bpp;
  const int64_t dstBytes =
      int64_t{dstWidth > 0 ? dstWidth : 0} * (dstHeight > 0 ? dstHeight : 0) * bpp;
  if (!sized || !scaleFrame(info, frame, pitch, caps.output, dst, dstBytes, dstWidth, dstHeight)) {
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
  // The workers of a manager serving this record stop first: they may be
  // reading its input. A manager serving another record plays on. The
  // lock is released again before the record layer's destroy, whose hook
  // takes it once more.
  kelvo::endManagerUnlessServingAnother(ani);
  KelvoDecCommon_DestroyAniInfo(ani);
}

}  // extern "C"
