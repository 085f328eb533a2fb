// NK animations through the public API: the route of each call, the
// threaded frame over the frame-ahead manager, and the NK header check.
#include <climits>
#include <cstdint>
#include <memory>

#include "api/nk_route.h"
#include "core/frame_scaler.h"
#include "core/last_error.h"
#include "core/header_kind.h"
#include "core/log.h"
#include "kelvo_ani.h"
#include "kelvo_api.h"
#include "kelvo_color_table.h"
#include "kelvo_header.h"
#include "kelvo_nk.h"
#include "kelvo_shims.h"
#include "kelvo_threads.h"
#include "kelvo_types.h"
#include "threads/manager_internal.h"

namespace kelvo {
namespace {

// 1 while the animation being played is an NK stream whose header parsed;
// recomputed on every frame numbered 1 and on every first threaded frame.
// Kept for the callers that read it through KelvoNewVersionCheck; no call
// takes its route from it.
int nNewVersionCheck = 0;
// The parsed header of the last NK animation whose first frame came up.
KelvoDecoderHeader gKelvoDecoderHeader;

// The bytes of the stream's start that lie in the record's read buffer.
int readBufferBytes(const KelvoDecoderAniInfo* ani) {
  if (ani->input_type == KL_INPUT_MEMORY) return ani->input_size;
  return ani->input_size < ani->readBufferSize ? ani->input_size : ani->readBufferSize;
}

bool parseStreamHeader(KelvoDecoderAniInfo* ani, KelvoDecoderHeader* header) {
  return KelvoDecCommon_ParseHeader_ANI(ani->pReadbuffer, KL_INPUT_MEMORY, readBufferBytes(ani),
                                        header) == 1;
}

// The window of a file is filled by the first peek; before it the buffer
// holds nothing of the stream. False when it cannot be filled.
bool fillFileWindow(KelvoDecoderAniInfo* ani) {
  if (ani->input_type != KL_INPUT_FILE || ani->bytesInBuffer != 0) return true;
  KelvoDecoderInfo first;
  return KelvoDecCommon_GetAniDecoderInfo(ani, &first) == 1;
}

}  // namespace

void decideNkFlag(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked) {
  if (peeked.frameNumber != 1) return;
  nNewVersionCheck = KelvoDecCommon_OffsetVersionCheck(ani->pReadbuffer);
  if (nNewVersionCheck == 1 && !parseStreamHeader(ani, &gKelvoDecoderHeader)) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, "KelvoNewVersionCheck", "[%s:%d]return false(KelvoDecParseHeader).");
    nNewVersionCheck = 0;
  }
}

bool routeIsNk(KelvoDecoderAniInfo* ani, KelvoDecoderHeader* header) {
  if (!ani || !ani->pReadbuffer || !fillFileWindow(ani)) return false;
  // The check of KelvoDecCommon_OffsetVersionCheck, without its side
  // effect on the last-error code, which it stores on every other stream.
  return hasMagic(ani->pReadbuffer, readBufferBytes(ani), "NK") && parseStreamHeader(ani, header);
}

namespace {

// The index (from 0) of the frame the next call on the NK record ani plays.
// Memory input: the peeked frame's number minus 1. A file's window always
// shows the stream's start, so file input takes the manager's current frame
// (0 when the manager plays no frame of ani).
int32_t nkFrameIndex(const ManagerLock& lock, const KelvoDecoderAniInfo* ani,
                     const KelvoDecoderInfo& peeked) {
  if (ani->input_type != KL_INPUT_FILE) return peeked.frameNumber - 1;
  const OrvixThreadManager* m = lock.manager();
  if (!managerServes(m, ani) || m->mCurrnetFrame < 0 || m->mCurrnetFrame >= m->mFrameCount) return 0;
  return m->mCurrnetFrame;
}

// The threaded frame of the NK record ani into out (header's width x height
// x 4 bytes; outCapacity bounds the copy), under the manager lock: above 0
// the frame's stream bytes, 0 for the last frame of a pass (both
// delivered), -1 when no frame was delivered.
int playNkFrame(ManagerLock& lock, KelvoDecoderAniInfo* ani, uint8_t* out, int64_t outCapacity,
                KelvoDecoderHeader* header, int frameIndex) {
  if (frameIndex == 0) {
    // A manager of another animation is replaced: it would serve that
    // animation's frames, read from that animation's input.
    if (lock.manager() && !managerServes(lock.manager(), ani)) lock.destroy();
    if (lock.create(4) == 1) lock.manager()->setThreadData(ani, header);
    if (lock.manager()) lock.manager()->startThreads();
  } else if (!managerServes(lock.manager(), ani)) {
    return -1;
  }
  OrvixThreadManager* m = lock.manager();
  int32_t delivered = -1;
  // A frame that failed (below 1) delivers nothing, and stays failed until
  // the next pass.
  const int r = deliverFrame(m, out, outCapacity, &delivered);
  if (r < 1) return -1;
  // The palette of the frame just delivered, read through its own record
  // copy, which no worker touches any more in this pass.
  KelvoDecoderAniInfo* copy = m->getKelvoDecoderAniInfo(delivered);
  if (copy) indexColorProcess(copy, out, r, copy->pReadbuffer);
  return m->recycleDecodeQueue(ani) == 1 ? r : 0;
}

}  // namespace

int playPeekedNkFrame(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked, uint8_t* out,
                      int64_t outCapacity, KelvoDecoderHeader* header) {
  ManagerLock lock;
  return playNkFrame(lock, ani, out, outCapacity, header, nkFrameIndex(lock, ani, peeked));
}

// dstWidth x dstHeight pixels of the scaler's bytes per pixel for the
// frame's stored type, in 64 bits.
int64_t scaledFrameBytes(const KelvoDecoderInfo& info, int dstWidth, int dstHeight) {
  return int64_t{dstWidth > 0 ? dstWidth : 0} * (dstHeight > 0 ? dstHeight : 0) *
         scalerBytesPerPixel(info.raw_type);
}

int playScaledNkFrame(KelvoDecoderAniInfo* ani, const KelvoDecoderInfo& peeked,
                      KelvoDecoderHeader* header, uint8_t* dst, int dstWidth, int dstHeight) {
  constexpr const char* kName = "KelvoDecodeAniScaledFrame";
  const int64_t bytes = int64_t{header->width} * header->height * 4;
  // Zeroed: a manager set up from another header's geometry may fill less
  // of it than the scaler reads.
  std::unique_ptr<uint8_t, void (*)(void*)> frame(
      static_cast<uint8_t*>(bytes >= 1 && bytes <= INT32_MAX
                                ? DravoKelvo_Calloc(1, static_cast<unsigned>(bytes))
                                : nullptr),
      &DravoKelvo_Free);
  if (!frame.get()) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, kName, "[%s:%d]pDecbuf is null.");
    storeError(KL_DEC_OUT_OF_MEMORY_ANI);
    return -1;
  }
  // The manager may have been set up from another header than this
  // record's own: the copy is bounded by the buffer.
  const int r = playPeekedNkFrame(ani, peeked, frame.get(), bytes, header);
  if (r < 0) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, kName,
                  "[%s:%d]return res is < 0(KelvoDecodeAniFrameIngtnalThreadJob). res %d.", r);
    return -1;
  }
  if (!scaleFrame(peeked, frame.get(), bytes, dst, scaledFrameBytes(peeked, dstWidth, dstHeight),
                  dstWidth, dstHeight)) {
    KELVO_LOGE_AS(KELVO_TAG_DECODER, kName, "[%s:%d]return false(KelvoDecCommon_ScaleAniImage_ANI).");
    return -1;
  }
  return r;
}

}  // namespace kelvo

namespace {

int threadedFrame(KelvoDecoderAniInfo* ani, uint8_t* out, KelvoDecoderHeader* header,
                  int frameIndex) {
  using namespace kelvo;
  // Refused before anything moves, so that a later call with a buffer gets
  // the same frame.
  if (!ani || !out) return -1;
  KelvoDecoderHeader own;
  const bool nk = routeIsNk(ani, &own);
  if (frameIndex == 0) nNewVersionCheck = KelvoDecCommon_OffsetVersionCheck(ani->pReadbuffer);
  if (!nk) return KelvoDecodeAniFrame(ani, out);
  // The caller's buffer holds the frame of the header it passes.
  ManagerLock lock;
  return playNkFrame(lock, ani, out, INT64_MAX, header ? header : &own, frameIndex);
}

}  // namespace

extern "C" {

KELVO_API int KelvoDecodeAniFrameThreadJob(KelvoDecoderAniInfo* ani, uint8_t* out,
                                           KelvoDecoderHeader* header, int frameIndex) {
  return threadedFrame(ani, out, header, frameIndex);
}

KELVO_API int KelvoDecodeAniFrameIngtnalThreadJob(KelvoDecoderAniInfo* ani, uint8_t* out,
                                                  KelvoDecoderHeader* header, int frameIndex) {
  return threadedFrame(ani, out, header, frameIndex);
}

KELVO_API int KelvoNewVersionCheck(KelvoDecoderAniInfo* ani) {
  using namespace kelvo;
  if (!ani || !fillFileWindow(ani)) return 0;
  nNewVersionCheck = KelvoDecCommon_OffsetVersionCheck(ani->pReadbuffer);
  if (nNewVersionCheck != 1) return nNewVersionCheck;
  if (!parseStreamHeader(ani, &gKelvoDecoderHeader)) {
    KELVO_LOGE(KELVO_TAG_DECODER, "[%s:%d]return false(KelvoDecParseHeader).");
    return 0;
  }
  return 1;
}

}  // extern "C"
