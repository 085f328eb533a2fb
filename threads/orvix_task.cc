// The abstract base of every job the worker pool runs.
#include "kelvo_threads.h"

// Holds what the pool and its callers share about a job: a number, the ownership flag and a mutex
// with its condition. A job built from a number is volatile, so the pool deletes it.
OrvixTask::OrvixTask(int jobNo) : mJobNo(jobNo), mVolatile(true) {}

OrvixTask::OrvixTask(bool isVolatile) : mJobNo(0), mVolatile(isVolatile) {}

OrvixTask::~OrvixTask() = default;

int OrvixTask::job_no() const { return mJobNo; }

int OrvixTask::lock() { return mTaskMutex.lock(); }

int OrvixTask::unlock() { return mTaskMutex.unlock(); }

// A -1 on either side matches: job number 3 fits workers 3 and -1 but not 2.
bool OrvixTask::on_proc(int worker) const {
  return worker == -1 || mJobNo == -1 || mJobNo == worker;
}

void OrvixTask::notify_() {
  mTaskMutex.lock();
  mTaskMutex.signal();
  mTaskMutex.unlock();
}

void OrvixTask::wait_() {
  mTaskMutex.lock();
  mTaskMutex.wait();
  mTaskMutex.unlock();
}

bool OrvixTask::mIsVolatile() { return mVolatile; }

void OrvixTask::DestroyOrvixTask(OrvixTask* task) {
  if (task) task->mTaskMutex.is_locked();
}
