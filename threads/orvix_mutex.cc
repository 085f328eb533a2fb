// The recursive mutex with its condition that every task carries.
#include <pthread.h>

#include "kelvo_threads.h"

OrvixMutex::OrvixMutex() {
  pthread_mutexattr_init(&mAttr);
  pthread_mutexattr_settype(&mAttr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mMutex, &mAttr);
  pthread_cond_init(&mCond, nullptr);
}

OrvixMutex::~OrvixMutex() {
  pthread_mutex_destroy(&mMutex);
  pthread_mutexattr_destroy(&mAttr);
  pthread_cond_destroy(&mCond);
}

int OrvixMutex::lock() { return pthread_mutex_lock(&mMutex); }

int OrvixMutex::unlock() { return pthread_mutex_unlock(&mMutex); }

int OrvixMutex::is_locked() {
  // The mutex is recursive, so the thread that holds it gets it again.
  if (pthread_mutex_trylock(&mMutex) != 0) return 1;
  pthread_mutex_unlock(&mMutex);
  return 0;
}

void OrvixMutex::wait() { pthread_cond_wait(&mCond, &mMutex); }

void OrvixMutex::signal() { pthread_cond_signal(&mCond); }

void OrvixMutex::broadcast() { pthread_cond_broadcast(&mCond); }
