// What the public NK animation calls need of the frame-ahead manager
// beyond its exported C functions.
#ifndef KELVO_THREADS_MANAGER_INTERNAL_H
#define KELVO_THREADS_MANAGER_INTERNAL_H

#include <cstdint>

#include "kelvo_records.h"
#include "kelvo_threads.h"

namespace kelvo {

// Holds, for its lifetime, the one lock over the process-wide manager: the
// pointer and the manager it points to (its frame table, its record) are
// reached only under it. Every C function of the manager, the destroy hook
// and the public destroy take it, and the NK frame calls hold it for the
// whole frame, so a destroy on another thread never frees a manager in use.
// The workers never take it, so a holder may wait for a frame. It is not
// recursive: a holder works through the members below, never through the
// C functions.
class ManagerLock {
 public:
  ManagerLock();
  ~ManagerLock();
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;

  // The process-wide manager, or null.
  OrvixThreadManager* manager() const;
  // createOrvixThreadManager under this lock.
  int create(int threadCount);
  // destoryOrvixThreadManager under this lock.
  void destroy();
};

// The process-wide manager, or null, read under the lock. The manager stays
// valid only while no other thread can end it.
OrvixThreadManager* frameManager();

// What KelvoDecDestroyAniInfo does to the manager before the record ani is
// destroyed: it ends the manager when it serves ani, serves no record, or
// ani is null; a manager serving another record plays on.
void endManagerUnlessServingAnother(const KelvoDecoderAniInfo* ani);

// True when the manager was set up for ani's animation: the same record
// over the same input.
bool managerServes(const OrvixThreadManager* manager, const KelvoDecoderAniInfo* ani);

// checkDecodeQueue on the manager into out of outCapacity bytes (a frame
// larger than that fails with -1); *delivered receives the index of the
// frame copied to out, or -1 when none was.
int deliverFrame(OrvixThreadManager* manager, uint8_t* out, int64_t outCapacity,
                 int32_t* delivered);

}  // namespace kelvo

#endif  // KELVO_THREADS_MANAGER_INTERNAL_H
