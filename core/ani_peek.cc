// The peek at the next frame of an animation: its header is read into a
// KelvoDecoderInfo without consuming the frame. Only the public fields of
// the record are used, so the worker threads can peek on their copies.
#include <climits>
#include <cstdint>

#include "core/ani_input.h"
#include "core/byte_cursor.h"
#include "core/clamp.h"
#include "core/header_kind.h"
#include "core/log.h"
#include "kelvo_ani.h"
#include "kelvo_header.h"
#include "kelvo_types.h"

namespace kelvo {
namespace {

// Bytes 12-15 of a KL/NK frame: its length.
constexpr int64_t kLengthWordEnd = 16;

int peek(KelvoDecoderAniInfo* ani, KelvoDecoderInfo* out, bool needHeaderBytes, const char* name) {
  AniInput input(ani);
  if (!ani || !input.peek()) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, name, "[%s:%d]return false(KelvoDecCommon_CheckBuffer).");
    return 0;
  }
  const int64_t available = input.buffered();
  if (needHeaderBytes && available <= 12) {
    KELVO_LOGE_AS(KELVO_TAG_COMMON, name,
                  "[%s:%d]bytesInBuffer <= 0, bytesInBuffer <= 12 bytesInBuffer : %d return "
                  "false(KelvoDecCommon_VGetDecoderInfo).",
                  static_cast<int>(available));
    return 0;
  }

  const uint8_t* frame = input.frame();
  const int size = clampLength(available);
  const HeaderKind kind = headerKind(frame, available);
  switch (kind) {
    case HeaderKind::kIm:
    case HeaderKind::kIfeg:
    case HeaderKind::kIt:
      if (!KelvoDecCommon_VGetDecoderInfo(frame, size, out, static_cast<int>(kind))) {
        KELVO_LOGE_AS(KELVO_TAG_COMMON, name,
                      "[%s:%d]return false(KelvoDecCommon_VGetDecoderInfo).");
        return 0;
      }
      break;
    case HeaderKind::kKl:
    case HeaderKind::kNk:
      if (!KelvoDecCommon_KGetDecoderInfo_ANI(frame, size, out)) {
        KELVO_LOGE_AS(KELVO_TAG_COMMON, name,
                      "[%s:%d]return false(KelvoDecCommon_KGetDecoderInfo_ANI).");
        return 0;
      }
      break;
    case HeaderKind::kKw:
      if (!KelvoDecCommon_WGetDecoderInfo(frame, size, out)) {
        KELVO_LOGE_AS(KELVO_TAG_COMMON, name,
                      "[%s:%d]return false(KelvoDecCommon_WGetDecoderInfo).");
        return 0;
      }
      break;
    case HeaderKind::kF:
    case HeaderKind::kNone:
      KELVO_LOGE_AS(KELVO_TAG_COMMON, name, "[%s:%d]header error.");
      return 0;
  }

  // The length word exists only in a frame of 16 bytes or more. The sum is
  // kept but never read, so it may wrap.
  if (available >= kLengthWordEnd) {
    ani->accFrameSize =
        static_cast<int32_t>(static_cast<uint32_t>(ani->accFrameSize) + loadU32LE(frame + 12));
  }
  out->vdec.pAniDecInfo = ani;
  return 1;
}

}  // namespace
}  // namespace kelvo

extern "C" KELVO_API int KelvoDecCommon_GetAniDecoderInfo(KelvoDecoderAniInfo* ani,
                                                          KelvoDecoderInfo* out) {
  return kelvo::peek(ani, out, true, "KelvoDecCommon_GetAniDecoderInfo");
}

extern "C" KELVO_API int KelvoDecCommon_GetAniDecoderInfoForThread(KelvoDecoderAniInfo* ani,
                                                                   KelvoDecoderInfo* out) {
  return kelvo::peek(ani, out, false, "KelvoDecCommon_GetAniDecoderInfoForThread");
}
