// The manager's C functions, over the one process-wide manager, and the
// lock that guards it.
#include <pthread.h>

#include "core/ani_destroy_hook.h"
#include "kelvo_threads.h"
#include "threads/manager_internal.h"

namespace kelvo {
namespace {

// Statically initialised: nothing runs when the library is loaded. Both
// are reached only through a ManagerLock.
pthread_mutex_t gManagerMutex = PTHREAD_MUTEX_INITIALIZER;
OrvixThreadManager* pOrvixThreadManager = nullptr;

// The record layer's destroy hook: the manager ends with the record it
// serves, before that record's buffers are freed.
void endManagerOfRecord(const KelvoDecoderAniInfo* ani) {
  ManagerLock lock;
  if (lock.manager() && lock.manager()->mAniInfo == ani) lock.destroy();
}

}  // namespace

ManagerLock::ManagerLock() { pthread_mutex_lock(&gManagerMutex); }

ManagerLock::~ManagerLock() { pthread_mutex_unlock(&gManagerMutex); }

OrvixThreadManager* ManagerLock::manager() const { return pOrvixThreadManager; }

int ManagerLock::create(int threadCount) {
  if (pOrvixThreadManager) return -2;
  if (threadCount == 0) return -1;
  pOrvixThreadManager = OrvixThreadManager::createOrvixThreadManager(threadCount);
  if (!pOrvixThreadManager) return -1;
  // The low-level destroy of the record it will serve ends it too.
  setAniDestroyHook(&endManagerOfRecord);
  return 1;
}

void ManagerLock::destroy() {
  OrvixThreadManager::destroyOrvixThreadManager(pOrvixThreadManager);
  pOrvixThreadManager = nullptr;
}

OrvixThreadManager* frameManager() {
  ManagerLock lock;
  return lock.manager();
}

void endManagerUnlessServingAnother(const KelvoDecoderAniInfo* ani) {
  ManagerLock lock;
  const OrvixThreadManager* m = lock.manager();
  if (m && (!ani || !m->mAniInfo || m->mAniInfo == ani)) lock.destroy();
}

}  // namespace kelvo

extern "C" {

KELVO_API int createOrvixThreadManager(int threadCount) {
  kelvo::ManagerLock lock;
  return lock.create(threadCount);
}

KELVO_API void setThreadData(void* ani, KelvoDecoderHeader* header) {
  kelvo::ManagerLock lock;
  if (lock.manager()) lock.manager()->setThreadData(static_cast<KelvoDecoderAniInfo*>(ani), header);
}

KELVO_API void startThreads(void) {
  kelvo::ManagerLock lock;
  if (lock.manager()) lock.manager()->startThreads();
}

KELVO_API int checkDecodeQueue(uint8_t* out) {
  kelvo::ManagerLock lock;
  return lock.manager() ? lock.manager()->checkDecodeQueue(out) : -1;
}

KELVO_API int recycleDecodeQueue(KelvoDecoderAniInfo* ani) {
  kelvo::ManagerLock lock;
  return lock.manager() ? lock.manager()->recycleDecodeQueue(ani) : 0;
}

KELVO_API KelvoDecoderAniInfo* getKelvoDecoderAniInfo(int frameIndex) {
  kelvo::ManagerLock lock;
  return lock.manager() ? lock.manager()->getKelvoDecoderAniInfo(frameIndex) : nullptr;
}

KELVO_API void destoryOrvixThreadManager(void) {
  kelvo::ManagerLock lock;
  lock.destroy();
}

}  // extern "C"
