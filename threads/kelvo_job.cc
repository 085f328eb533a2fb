// The jobs that decode one NK frame on a worker into its slot: the exported
// KelvoJob, bounded by its frame's own header, and the job the manager
// schedules, bounded by the animation it was set up for.
#include <cstddef>
#include <cstdint>
#include <new>

#include "kelvo_ani.h"
#include "kelvo_threads.h"
#include "threads/decode_step.h"
#include "threads/frame_job.h"
#include "wcodec/frame_layout.h"

namespace kelvo {
namespace {

// The codec type of the W frames that the frame-ahead path decodes.
constexpr int32_t kThreadedCodecType = 8;

// What the W frame entry writes for the frame its header describes: all a
// job without the animation's bounds can go by.
size_t ownHeaderCapacity(const KelvoDecoderInfo& info) {
  const int64_t bytes = wFrameOutputBytes(info);
  return bytes < 0 ? 0 : static_cast<size_t>(bytes);
}

// Peeks and decodes the frame of entry, then publishes its result; with
// bounds null the frame's own header bounds the decode.
void runFrameJob(threadData* entry, const FrameBounds* bounds) {
  KelvoDecoderAniInfo* copy = entry->pAniInfo;
  copy->bufferpoint = static_cast<int32_t>(entry->frameOffset);
  __atomic_store_n(&entry->state, 2, __ATOMIC_RELAXED);

  KelvoDecoderInfo info;
  int result = 0;
  if (KelvoDecCommon_GetAniDecoderInfo(copy, &info)) {
    if (info.codecType != kThreadedCodecType) {
      result = -1;
    } else if (!bounds) {
      result = decodeFrameOnWorker(copy, entry->pSlot, ownHeaderCapacity(info), &info);
    } else if (info.width != bounds->width || info.height != bounds->height) {
      // The slots and the caller's buffer are sized for the animation's
      // geometry; a frame of another size fails rather than overrun them.
      result = 0;
    } else {
      result = decodeFrameOnWorker(copy, entry->pSlot, bounds->slotBytes, &info);
    }
  }
  entry->result = result;
  // The last write of the job: the caller reads the result and the slot
  // only after it has seen this.
  __atomic_store_n(&entry->state, 3, __ATOMIC_RELEASE);
}

class BoundedFrameJob final : public KelvoJob {
 public:
  BoundedFrameJob(threadData* entry, const FrameBounds& bounds)
      : KelvoJob(entry), bounds_(bounds) {}
  void run(void*) override { runFrameJob(mData, &bounds_); }

 private:
  FrameBounds bounds_;
};

}  // namespace

KelvoJob* createBoundedFrameJob(threadData* entry, const FrameBounds& bounds) {
  return new (std::nothrow) BoundedFrameJob(entry, bounds);
}

}  // namespace kelvo

KelvoJob::KelvoJob(threadData* data) : OrvixTask(-1), mData(data) {}

KelvoJob::~KelvoJob() = default;

void KelvoJob::run(void*) { kelvo::runFrameJob(mData, nullptr); }

KelvoJob* KelvoJob::createKelvoJob(threadData* data) { return new (std::nothrow) KelvoJob(data); }

void KelvoJob::destoryTKelvoJob(KelvoJob* job) { delete job; }
