// The job the manager schedules for a frame: a KelvoJob that also carries
// the animation's geometry and slot size, so that a frame of another size
// or a slot too small for the frame fails instead of being overrun.
#ifndef KELVO_THREADS_FRAME_JOB_H
#define KELVO_THREADS_FRAME_JOB_H

#include <cstdint>

#include "kelvo_threads.h"

namespace kelvo {

// What the manager's slots and the caller's buffer were sized for.
struct FrameBounds {
  int32_t width;
  int32_t height;
  uint32_t slotBytes;
};

// A new volatile job for entry bounded by bounds, or null when it cannot
// be allocated. The worker deletes it through the virtual destructor.
KelvoJob* createBoundedFrameJob(threadData* entry, const FrameBounds& bounds);

}  // namespace kelvo

#endif  // KELVO_THREADS_FRAME_JOB_H
