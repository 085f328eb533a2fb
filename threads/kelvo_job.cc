// The job that decodes one NK frame on a worker into its slot.
#include <new>

#include "kelvo_ani.h"
#include "kelvo_threads.h"
#include "threads/decode_step.h"

namespace {

// The codec type of the W frames that the frame-ahead path decodes.
constexpr int32_t kThreadedCodecType = 8;

}  // namespace

KelvoJob::KelvoJob(threadData* data) : OrvixTask(-1), mData(data) {}

KelvoJob::~KelvoJob() = default;

void KelvoJob::run(void*) {
  threadData* entry = mData;
  KelvoDecoderAniInfo* copy = entry->pAniInfo;
  copy->bufferpoint = static_cast<int32_t>(entry->frameOffset);
  __atomic_store_n(&entry->state, 2, __ATOMIC_RELAXED);

  KelvoDecoderInfo info;
  int result = 0;
  if (KelvoDecCommon_GetAniDecoderInfo(copy, &info)) {
    if (info.codecType != kThreadedCodecType) {
      result = -1;
    } else if (info.width != entry->frameWidth || info.height != entry->frameHeight) {
      // The slots and the caller's buffer are sized for the animation's
      // geometry; a frame of another size fails rather than overrun them.
      result = 0;
    } else {
      result = kelvo::decodeFrameOnWorker(copy, entry->pSlot, entry->slotBytes, &info);
    }
  }
  entry->result = result;
  // The last write of the job: the caller reads the result and the slot
  // only after it has seen this.
  __atomic_store_n(&entry->state, 3, __ATOMIC_RELEASE);
}

KelvoJob* KelvoJob::createKelvoJob(threadData* data) { return new (std::nothrow) KelvoJob(data); }

void KelvoJob::destoryTKelvoJob(KelvoJob* job) { delete job; }
