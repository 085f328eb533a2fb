// The frame-ahead manager: up to four frames of an NK animation are decoded
// ahead on the pool's workers, each into one of four slots, and handed to
// the caller in order. Every operation runs on the caller's thread; a
// worker hands a frame back only through its entry's state, stored with
// release ordering after the result and the slot's pixels.
#include <cstdint>
#include <ctime>
#include <new>

#include "core/log.h"
#include "kelvo_shims.h"
#include "kelvo_threads.h"
#include "threads/frame_job.h"
#include "threads/frame_table.h"
#include "threads/manager_internal.h"

namespace kelvo {
namespace {

constexpr int kSlotCount = 4;
constexpr int32_t kQueued = 1;
constexpr int32_t kDecoding = 2;
constexpr int32_t kDecoded = 3;
constexpr int32_t kConsumed = 4;

int32_t loadState(const threadData& entry) {
  return __atomic_load_n(&entry.state, __ATOMIC_ACQUIRE);
}

bool busy(int32_t state) { return state == kQueued || state == kDecoding; }

void sleepOneMillisecond() {
  const timespec oneMs{0, 1000000};
  nanosleep(&oneMs, nullptr);
}

bool hasTable(const OrvixThreadManager* m) { return m->mThreadData && m->mFrameCount > 0; }

// A pool without workers would keep every job queued for ever.
bool poolRunsJobs(const OrvixThreadPool* pool) { return pool && pool->num_of_threads > 0; }

// Gives frame k the slot and queues its job. A job that cannot be made, or
// that the pool refuses or would never run, marks the frame decoded with
// the result -1, so that nobody waits for it.
void schedule(OrvixThreadManager* m, int32_t k, int32_t slot) {
  threadData& entry = m->mThreadData[k];
  entry.slotIndex = slot;
  entry.pSlot = &m->mSlots[slot];
  entry.result = 0;
  __atomic_store_n(&entry.state, kQueued, __ATOMIC_RELAXED);
  KelvoJob* job =
      poolRunsJobs(m->mThreadPool)
          ? createBoundedFrameJob(&entry, {m->mFrameWidth, m->mFrameHeight, m->mSlotBytes})
          : nullptr;
  if (job && m->mThreadPool->run(job, nullptr, false) == 0) return;
  KelvoJob::destoryTKelvoJob(job);
  entry.result = -1;
  __atomic_store_n(&entry.state, kDecoded, __ATOMIC_RELEASE);
}

}  // namespace

void waitUntilIdle(OrvixThreadManager* m) {
  if (!hasTable(m)) return;
  // Only the caller's thread schedules, so a frame seen idle stays idle.
  for (int32_t k = 0; k < m->mFrameCount; ++k) {
    while (busy(loadState(m->mThreadData[k]))) sleepOneMillisecond();
  }
}

int deliverFrame(OrvixThreadManager* m, uint8_t* out, int64_t outCapacity, int32_t* delivered) {
  *delivered = -1;
  if (!m) return -1;
  // No job decodes a frame outside the table, so there is nothing to wait for.
  if (!hasTable(m) || m->mCurrnetFrame < 0 || m->mCurrnetFrame >= m->mFrameCount) return -1;
  const int32_t current = m->mCurrnetFrame;
  threadData& entry = m->mThreadData[current];
  int32_t state = loadState(entry);
  while (state != kDecoded) {
    if (!busy(state)) return -1;
    sleepOneMillisecond();
    state = loadState(entry);
  }
  const int32_t r = entry.result;
  if (r < 1) {
    __android_log_print(ANDROID_LOG_ERROR, KELVO_TAG_VCODEC,
                        "Decoding Fail, mCurrnetFrame:%d,ret:%d)", current, r);
    return r;
  }
  if (out) {
    if (m->mFrameBytes > outCapacity) return -1;
    DravoKelvo_Memcpy(out, *entry.pSlot, m->mFrameBytes);
  }
  const int32_t freed = entry.slotIndex;
  __atomic_store_n(&entry.state, kConsumed, __ATOMIC_RELAXED);
  ++m->mCurrnetFrame;
  if (m->mNextFrame >= 0 && m->mNextFrame < m->mFrameCount) schedule(m, m->mNextFrame, freed);
  ++m->mNextFrame;
  *delivered = current;
  return r;
}

bool managerServes(const OrvixThreadManager* m, const KelvoDecoderAniInfo* ani) {
  return m && ani && m->mAniInfo == ani && m->mInputBase == ani->pReadbuffer &&
         m->mInputSize == ani->input_size;
}

}  // namespace kelvo

OrvixThreadManager* OrvixThreadManager::createOrvixThreadManager(int workers) {
  OrvixThreadPool* pool = OrvixThreadPool::createOrvixThreadPool(workers);
  if (!pool) return nullptr;
  void* memory = DravoKelvo_Calloc(1, sizeof(OrvixThreadManager));
  if (!memory) {
    OrvixThreadPool::destroyOrvixThreadPool(pool);
    return nullptr;
  }
  auto* m = new (memory) OrvixThreadManager;
  m->mThreadPool = pool;
  m->mFrameCount = -1;
  m->mNextFrame = -1;
  return m;
}

void OrvixThreadManager::destroyOrvixThreadManager(OrvixThreadManager* m) {
  if (!m) return;
  // Running jobs finish before the pool returns; queued ones never run.
  OrvixThreadPool::destroyOrvixThreadPool(m->mThreadPool);
  m->mThreadPool = nullptr;
  kelvo::releaseFrameTable(m);
  DravoKelvo_Free(m);
}

void OrvixThreadManager::startThreads() {
  using namespace kelvo;
  // The slots are given out again only when no job of a pass before still
  // writes into one.
  waitUntilIdle(this);
  mCurrnetFrame = 0;
  mNextFrame = 0;
  if (!hasTable(this)) return;
  for (int32_t k = 0; k < mFrameCount && k < kSlotCount; ++k) {
    schedule(this, k, k);
    mNextFrame = k + 1;
  }
}

int OrvixThreadManager::checkDecodeQueue(uint8_t* out) {
  int32_t delivered;
  // The caller's buffer holds a frame, as the interface asks.
  return kelvo::deliverFrame(this, out, INT64_MAX, &delivered);
}

int OrvixThreadManager::checkDecodeQueue(int frameIndex) {
  if (!kelvo::hasTable(this) || frameIndex < 0 || frameIndex >= mFrameCount) return 0;
  return kelvo::loadState(mThreadData[frameIndex]) == kelvo::kDecoded ? 1 : 0;
}

int OrvixThreadManager::recycleDecodeQueue(KelvoDecoderAniInfo* ani) {
  if (!ani) return 0;
  // After the last frame the zero entry puts the record back at offset 0.
  const bool inTable = kelvo::hasTable(this) && mCurrnetFrame >= 0 && mCurrnetFrame <= mFrameCount;
  ani->bufferpoint = inTable ? static_cast<int32_t>(mThreadData[mCurrnetFrame].frameOffset) : 0;
  return inTable && mCurrnetFrame < mFrameCount ? 1 : 0;
}

KelvoDecoderAniInfo* OrvixThreadManager::getKelvoDecoderAniInfo(int frameIndex) {
  if (!kelvo::hasTable(this) || frameIndex < 0 || frameIndex >= mFrameCount) return nullptr;
  return mThreadData[frameIndex].pAniInfo;
}
