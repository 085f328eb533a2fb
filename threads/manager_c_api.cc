// The manager's C functions, over the one process-wide manager.
#include "core/ani_destroy_hook.h"
#include "kelvo_threads.h"
#include "threads/manager_internal.h"

namespace kelvo {
namespace {

// Process-wide and unlocked: one NK animation plays at a time, driven from
// one thread at a time.
OrvixThreadManager* pOrvixThreadManager = nullptr;

// The record layer's destroy hook: the manager ends with the record it
// serves, before that record's buffers are freed.
void endManagerOfRecord(const KelvoDecoderAniInfo* ani) {
  if (pOrvixThreadManager && pOrvixThreadManager->mAniInfo == ani) destoryOrvixThreadManager();
}

}  // namespace

OrvixThreadManager* frameManager() { return pOrvixThreadManager; }

}  // namespace kelvo

extern "C" {

KELVO_API int createOrvixThreadManager(int threadCount) {
  using kelvo::pOrvixThreadManager;
  if (pOrvixThreadManager) return -2;
  if (threadCount == 0) return -1;
  pOrvixThreadManager = OrvixThreadManager::createOrvixThreadManager(threadCount);
  if (!pOrvixThreadManager) return -1;
  // The low-level destroy of the record it will serve ends it too.
  kelvo::setAniDestroyHook(&kelvo::endManagerOfRecord);
  return 1;
}

KELVO_API void setThreadData(void* ani, KelvoDecoderHeader* header) {
  if (kelvo::pOrvixThreadManager)
    kelvo::pOrvixThreadManager->setThreadData(static_cast<KelvoDecoderAniInfo*>(ani), header);
}

KELVO_API void startThreads(void) {
  if (kelvo::pOrvixThreadManager) kelvo::pOrvixThreadManager->startThreads();
}

KELVO_API int checkDecodeQueue(uint8_t* out) {
  return kelvo::pOrvixThreadManager ? kelvo::pOrvixThreadManager->checkDecodeQueue(out) : -1;
}

KELVO_API int recycleDecodeQueue(KelvoDecoderAniInfo* ani) {
  return kelvo::pOrvixThreadManager ? kelvo::pOrvixThreadManager->recycleDecodeQueue(ani) : 0;
}

KELVO_API KelvoDecoderAniInfo* getKelvoDecoderAniInfo(int frameIndex) {
  return kelvo::pOrvixThreadManager ? kelvo::pOrvixThreadManager->getKelvoDecoderAniInfo(frameIndex)
                                    : nullptr;
}

KELVO_API void destoryOrvixThreadManager(void) {
  OrvixThreadManager::destroyOrvixThreadManager(kelvo::pOrvixThreadManager);
  kelvo::pOrvixThreadManager = nullptr;
}

}  // extern "C"
